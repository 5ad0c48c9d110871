#ifndef _APP_FILE_INFO_H
#define _APP_FILE_INFO_H

#include <AppAttributes.h>
#include <SupportDefs.h>

class BMessage;

namespace BPrivate {
struct AppAttributeData;
}

// The attributes stored with an executable (see AppAttributes.h), read from
// its file. A file that is not an executable, has no attributes or carries
// damaged ones leaves InitCheck() failing; it is never trusted in part.
class BAppFileInfo {
public:
    BAppFileInfo();
    explicit BAppFileInfo(const char* path);
    ~BAppFileInfo();

    BAppFileInfo(const BAppFileInfo&) = delete;
    BAppFileInfo& operator=(const BAppFileInfo&) = delete;

    // B_BAD_TYPE: not an executable; B_NAME_NOT_FOUND: no attributes;
    // B_BAD_DATA: damaged ones; or the error of opening the file.
    status_t SetTo(const char* path);
    // The running program's own executable.
    status_t SetToRunningApp();
    status_t InitCheck() const;

    // Each getter gives B_NO_INIT before a successful SetTo and
    // B_NAME_NOT_FOUND when the attributes lack that item.
    // `signature` and `type` hold B_MIME_TYPE_LENGTH bytes.
    status_t GetSignature(char* signature) const;
    status_t GetAppFlags(uint32* flags) const;
    status_t GetVersionInfo(version_info* info) const;
    // The icon as rows of RGBA pixels from the top; `size` is the buffer's
    // length, at least which * which * 4 bytes (B_BAD_VALUE otherwise).
    status_t GetIcon(uint8* rgba, size_t size, icon_size which) const;
    // Empties `types` and adds each supported type as a "types" string.
    status_t GetSupportedTypes(BMessage* types) const;
    status_t GetType(char* type) const;

private:
    BPrivate::AppAttributeData* fData;
    status_t fStatus;
};

#endif // _APP_FILE_INFO_H
