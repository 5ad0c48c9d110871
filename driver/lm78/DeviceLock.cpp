#include "DeviceLock.h"

#include "storage/Errors.h"
#include "storage/PrivateDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace BPrivate::Lm78 {

namespace {

constexpr char kLockName[] = "sorvane-lm78.lock";

// A runtime folder that is named but unfit is refused rather than passed
// over: a process that found it fit would lock in another folder than this
// one, and the device could be open twice at once.
status_t OpenLockDirectory(int* dirFd) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0')
        return OpenPrivateDirectory(runtime, dirFd);
    std::string fallback;
    return OpenUserTemporaryDirectory(&fallback, dirFd);
}

} // namespace

status_t DeviceLock::Acquire() {
    if (fFd >= 0)
        return B_BUSY;
    int dirFd = -1;
    if (status_t status = OpenLockDirectory(&dirFd); status != B_OK)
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
