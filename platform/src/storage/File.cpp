#include <File.h>

#include "device/OpenDevice.h"
#include "storage/Errors.h"
#include "storage/Syscall.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr uint32 kAccessMask = 0x0003;
constexpr uint32 kKnownModes =
    kAccessMask | B_FAIL_IF_EXISTS | B_CREATE_FILE | B_ERASE_FILE | B_OPEN_AT_END;

// The host flags for an open mode; B_BAD_VALUE for bits the platform does not
// define or an access mode that is none of the three.
status_t HostFlags(uint32 openMode, int* flags) {
    if ((openMode & ~kKnownModes) != 0)
        return B_BAD_VALUE;
    switch (openMode & kAccessMask) {
    case B_READ_ONLY:
        *flags = O_RDONLY;
        break;
    case B_WRITE_ONLY:
        *flags = O_WRONLY;
        break;
    case B_READ_WRITE:
        *flags = O_RDWR;
        break;
    default:
        return B_BAD_VALUE;
    }
    if ((openMode & B_CREATE_FILE) != 0)
        *flags |= O_CREAT;
    // Failing when the file exists only means something for an open that
    // would create it.
    if ((openMode & B_FAIL_IF_EXISTS) != 0)
        *flags |= O_CREAT | O_EXCL;
    if ((openMode & B_ERASE_FILE) != 0)
        *flags |= O_TRUNC;
    if ((openMode & B_OPEN_AT_END) != 0)
        *flags |= O_APPEND;
    return B_OK;
}

bool IsDevicePath(const char* path) {
    return strncmp(path, "/dev/", 5) == 0;
}

} // namespace

BFile::BFile() : fStatus(B_NO_INIT), fFd(-1), fIsFile(false), fDevice(nullptr) {}

BFile::BFile(const char* path, uint32 openMode) : BFile() {
    SetTo(path, openMode);
}

BFile::~BFile() {
    Unset();
}

status_t BFile::SetTo(const char* path, uint32 openMode) {
    Unset();
    int flags = 0;
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    if (status_t status = HostFlags(openMode, &flags); status != B_OK)
        return fStatus = status;

    if (IsDevicePath(path)) {
        status_t status = BPrivate::OpenDevice::Open(path, openMode, &fDevice);
        if (status != B_NAME_NOT_FOUND)
            return fStatus = status;
    }

    // Whatever is at the path, the open returns at once: a FIFO would wait
    // for its other end, a serial line for its carrier. A terminal never
    // becomes the process's own.
    BPrivate::FileDescriptor fd;
    if (status_t status = BPrivate::Syscall::Open(path, flags | O_NONBLOCK | O_NOCTTY, 0666, &fd);
        status != B_OK)
        return fStatus = status;
    struct stat info;
    if (fstat(fd.Get(), &info) != 0)
        return fStatus = BPrivate::StatusForErrno(errno);
    if (S_ISDIR(info.st_mode))
        return fStatus = B_IS_A_DIRECTORY;
    fIsFile = S_ISREG(info.st_mode);
    // Reads and writes of anything else wait as they always do.
    if (!fIsFile) {
        const int fileFlags = fcntl(fd.Get(), F_GETFL);
        if (fileFlags < 0 || fcntl(fd.Get(), F_SETFL, fileFlags & ~O_NONBLOCK) != 0)
            return fStatus = BPrivate::StatusForErrno(errno);
    }
    // The public class keeps a plain descriptor; Unset closes it.
    fFd = fd.Release();
    return fStatus = B_OK;
}

void BFile::Unset() {
    delete fDevice;
    fDevice = nullptr;
    if (fFd >= 0)
        BPrivate::Syscall::Close(fFd);
    fFd = -1;
    fIsFile = false;
    fStatus = B_NO_INIT;
}

status_t BFile::InitCheck() const {
    return fStatus;
}

bool BFile::IsFile() const {
    return fStatus == B_OK && fIsFile;
}

ssize_t BFile::Read(void* buffer, size_t size) {
    if (fStatus != B_OK)
        return fStatus;
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (fDevice != nullptr)
        return fDevice->Read(buffer, size);
    return BPrivate::Syscall::Read(fFd, buffer, size);
}

ssize_t BFile::Write(const void* buffer, size_t size) {
    if (fStatus != B_OK)
        return fStatus;
    if (buffer == nullptr)
        return B_BAD_VALUE;
    // The platform's drivers serve reads only.
    if (fDevice != nullptr)
        return B_NOT_ALLOWED;
    return BPrivate::Syscall::Write(fFd, buffer, size);
}
