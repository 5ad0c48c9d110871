#include "DeviceLock.h"

#include "storage/Errors.h"
#include "storage/PrivateDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace BPrivate::Lm78 {

namespace {

// The folder is chosen by the same rule as the single-launch socket's, so
// every process of the user finds the same lock.
constexpr char kLockName[] = "sorvane-lm78.lock";

} // namespace

status_t DeviceLock::Acquire() {
    if (fFd >= 0)
        return B_BUSY;
    int dirFd = -1;
    std::string folder;
    if (status_t status = OpenRuntimeDirectory(&folder, &dirFd); status != B_OK)
        return status;
    int fd = openat(dirFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    status_t status = fd < 0 ? StatusForErrno(errno) : B_OK;
    close(dirFd);
    if (status != B_OK)
        return status;
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // The lock held by another open means the device is in use, not that
        // the call would block.
        status = errno == EWOULDBLOCK ? B_BUSY : StatusForErrno(errno);
        close(fd);
        return status;
    }
    fFd = fd;
    return B_OK;
}

void DeviceLock::Release() {
    if (fFd >= 0)
        close(fFd);
    fFd = -1;
}

} // namespace BPrivate::Lm78
