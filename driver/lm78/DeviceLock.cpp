#include "DeviceLock.h"

#include "storage/PrivateDirectory.h"
#include "storage/Syscall.h"

#include <fcntl.h>
#include <string>
#include <sys/file.h>

namespace BPrivate::Lm78 {

namespace {

// The folder is chosen by the same rule as the single-launch socket's, so
// every process of the user finds the same lock.
constexpr char kLockName[] = "sorvane-lm78.lock";

} // namespace

status_t DeviceLock::Acquire() {
    if (fFd.IsValid())
        return B_BUSY;
    FileDescriptor dirFd;
    std::string folder;
    if (status_t status = OpenRuntimeDirectory(&folder, &dirFd); status != B_OK)
        return status;
    FileDescriptor fd;
    if (status_t status =
            Syscall::OpenAt(dirFd.Get(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, &fd);
        status != B_OK)
        return status;
    if (status_t status = Syscall::Lock(fd.Get(), LOCK_EX | LOCK_NB); status != B_OK) {
        // The lock held by another open means the device is in use, not that
        // the call would block.
        return status == B_WOULD_BLOCK ? B_BUSY : status;
    }
    fFd = std::move(fd);
    return B_OK;
}

void DeviceLock::Release() {
    fFd.Reset();
}

} // namespace BPrivate::Lm78
