/*
 * Loads a program's attributes from an ELF section of its file and hands them out one by one.
 * SetTo does all the file work: ReadAttributes opens the file, takes the section's bytes and
 * decodes them into fData. The getters then only copy from fData and never touch the file again.
 * Once SetTo has returned, fData is set exactly when fStatus is B_OK.
 */
#include <AppFileInfo.h>

#include <Message.h>

#include "appinfo/AppAttributeData.h"
#include "appinfo/ElfSection.h"
#include "storage/Errors.h"
#include "storage/Syscall.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

using BPrivate::AppAttributeData;
using BPrivate::AppIcon;

namespace {

status_t ReadAttributes(const char* path, AppAttributeData* data) {
    BPrivate::FileDescriptor fd;
    if (status_t status = BPrivate::Syscall::Open(path, O_RDONLY, 0, &fd); status != B_OK)
        return status;
    struct stat info;
    status_t status = fstat(fd.Get(), &info) == 0 ? B_OK : BPrivate::StatusForErrno(errno);
    // Opening a directory with O_RDONLY succeeds, so the kind of file has to be tested separately.
    if (status == B_OK && !S_ISREG(info.st_mode))
        status = B_BAD_TYPE;
    std::vector<uint8> section;
    if (status == B_OK) {
        BPrivate::FileSource source(fd.Get(), uint64(info.st_size));
        status = BPrivate::ReadElfSection(source, BPrivate::AppAttributeFormat::kSectionName,
                                          BPrivate::AppAttributeFormat::kMaxSize, &section);
    }
    if (status != B_OK)
        return status;
    return BPrivate::DecodeAppAttributes(section, data);
}

// Whether a getter may answer: read attributes, somewhere to put the
// answer, and the item among the attributes.
status_t Lookup(const AppAttributeData* data, const void* out, bool AppAttributeData::*present) {
    // This order decides the answer when several things are wrong: an object without attributes
    // says B_NO_INIT even for a null output pointer.
    if (data == nullptr)
        return B_NO_INIT;
    if (out == nullptr)
        return B_BAD_VALUE;
    return data->*present ? B_OK : B_NAME_NOT_FOUND;
}

// The buffer must hold text.size() + 1 bytes, as the terminating NUL is copied too: a text of 5
// characters writes 6.
void CopyText(const std::string& text, char* out) {
    std::memcpy(out, text.c_str(), text.size() + 1);
}

} // namespace

BAppFileInfo::BAppFileInfo() : fData(nullptr), fStatus(B_NO_INIT) {}

// Delegating first makes fData null, which the delete at the start of SetTo depends on.
BAppFileInfo::BAppFileInfo(const char* path) : BAppFileInfo() {
    SetTo(path);
}

BAppFileInfo::~BAppFileInfo() {
    delete fData;
}

status_t BAppFileInfo::SetTo(const char* path) {
    delete fData;
    // Cleared before the early return below, or the destructor would delete the old attributes a
    // second time. A failed SetTo therefore also loses what an earlier one had loaded.
    fData = nullptr;
    if (path == nullptr)
        return fStatus = B_BAD_VALUE;
    fData = new (std::nothrow) AppAttributeData;
    if (fData == nullptr)
        return fStatus = B_NO_MEMORY;
    // The strings and vectors filled on the way report lack of memory by throwing; callers get a
    // status instead.
    try {
        fStatus = ReadAttributes(path, fData);
    } catch (const std::bad_alloc&) {
        fStatus = B_NO_MEMORY;
    }
    // Decoding may have stopped halfway, so the partial data is dropped and the getters answer
    // B_NO_INIT.
    if (fStatus != B_OK) {
        delete fData;
        fData = nullptr;
    }
    return fStatus;
}

status_t BAppFileInfo::SetToRunningApp() {
    return SetTo("/proc/self/exe");
}

status_t BAppFileInfo::InitCheck() const {
    return fStatus;
}

// On failure the buffer stays untouched. SingleLaunch::Start relies on this here and in
// GetAppFlags: it presets its defaults and ignores the returned status.
status_t BAppFileInfo::GetSignature(char* signature) const {
    status_t status = Lookup(fData, signature, &AppAttributeData::hasSignature);
    if (status == B_OK)
        CopyText(fData->signature, signature);
    return status;
}

status_t BAppFileInfo::GetAppFlags(uint32* flags) const {
    status_t status = Lookup(fData, flags, &AppAttributeData::hasFlags);
    if (status == B_OK)
        *flags = fData->flags;
    return status;
}

status_t BAppFileInfo::GetVersionInfo(version_info* info) const {
    status_t status = Lookup(fData, info, &AppAttributeData::hasVersion);
    if (status == B_OK)
        *info = fData->version;
    return status;
}

status_t BAppFileInfo::GetIcon(uint8* rgba, size_t size, icon_size which) const {
    if (fData == nullptr)
        return B_NO_INIT;
    // The value serves as the side length below, and anything but B_LARGE_ICON would select the
    // small icon.
    if (which != B_LARGE_ICON && which != B_MINI_ICON)
        return B_BAD_VALUE;
    // Four bytes per pixel: a side of 32 needs 32 * 32 * 4 = 4096 bytes.
    if (rgba == nullptr || size < size_t(which) * which * 4)
        return B_BAD_VALUE;
    const AppIcon& icon = which == B_LARGE_ICON ? fData->largeIcon : fData->smallIcon;
    // Icons have no `has...` flag; a size of 0 marks an absent one.
    if (icon.size == 0)
        return B_NAME_NOT_FOUND;
    // Depends on the decoded icon being consistent: every index below the palette's size, and no
    // more pixels than the buffer was measured for.
    for (uint8 index : icon.pixels) {
        const rgb_color& colour = icon.palette[index];
        *rgba++ = colour.red;
        *rgba++ = colour.green;
        *rgba++ = colour.blue;
        *rgba++ = colour.alpha;
    }
    return B_OK;
}

status_t BAppFileInfo::GetSupportedTypes(BMessage* types) const {
    if (status_t status = Lookup(fData, types, &AppAttributeData::hasSupportedTypes);
        status != B_OK)
        return status;
    // Emptied only once the lookup has passed, so a refused call leaves the message as it was,
    // while a failing AddString leaves the types added so far.
    types->MakeEmpty();
    for (const std::string& type : fData->supportedTypes) {
        if (status_t status = types->AddString("types", type.c_str()); status != B_OK)
            return status;
    }
    return B_OK;
}

status_t BAppFileInfo::GetType(char* type) const {
    status_t status = Lookup(fData, type, &AppAttributeData::hasFileType);
    if (status == B_OK)
        CopyText(fData->fileType, type);
    return status;
}
