#ifndef _PLATFORM_APP_ATTRIBUTE_DATA_H
#define _PLATFORM_APP_ATTRIBUTE_DATA_H

#include <AppAttributes.h>

#include <span>
#include <string>
#include <vector>

namespace BPrivate {

// An icon as stored: its colours and one colour index per pixel.
struct AppIcon {
    uint32 size = 0;
    std::vector<rgb_color> palette;
    std::vector<uint8> pixels;
};

// The attributes read back from their encoded form. A record the encoded
// form lacks stays absent (`has...` false), so a reader can say which one.
struct AppAttributeData {
    bool hasSignature = false;
    std::string signature;
    bool hasFlags = false;
    uint32 flags = 0;
    bool hasVersion = false;
    version_info version = {};
    bool hasSupportedTypes = false;
    std::vector<std::string> supportedTypes;
    bool hasFileType = false;
    std::string fileType;
    AppIcon largeIcon;
    AppIcon smallIcon;
};

// Decodes the encoded attributes. Every count, length and text is checked
// against `bytes`; damaged input gives B_BAD_DATA and leaves `data` unusable.
// Records of unknown tags are skipped, a repeated record is damage.
status_t DecodeAppAttributes(std::span<const uint8> bytes, AppAttributeData* data);

} // namespace BPrivate

#endif // _PLATFORM_APP_ATTRIBUTE_DATA_H
