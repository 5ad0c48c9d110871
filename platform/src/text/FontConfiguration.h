#ifndef _PRIVATE_TEXT_FONT_CONFIGURATION_H
#define _PRIVATE_TEXT_FONT_CONFIGURATION_H

#include <fontconfig/fontconfig.h>

#include <memory>

namespace BPrivate {

struct FontConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct FontPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FontConfigOwner = std::unique_ptr<FcConfig, FontConfigDeleter>;
using FontPatternOwner = std::unique_ptr<FcPattern, FontPatternDeleter>;

// Fontconfig's configuration and font set, as its own initialisation builds
// them for matching, or null. The caller destroys it.
FcConfig* LoadFontConfiguration();

} // namespace BPrivate

#endif // _PRIVATE_TEXT_FONT_CONFIGURATION_H
