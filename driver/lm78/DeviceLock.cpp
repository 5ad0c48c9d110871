#include "DeviceLock.h"

#include "HostStatus.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate::Lm78 {

namespace {

constexpr char kLockName[] = "sorvane-lm78.lock";

// A directory fit to hold the lock: a real directory (not a link to one) that
// belongs to this user and that nobody else may write to, since whoever can
// replace the lock file can take the device away or hold it forever.
status_t CheckPrivate(int dirFd) {
    struct stat info;
    if (fstat(dirFd, &info) != 0)
        return HostStatus(errno);
    if (!S_ISDIR(info.st_mode))
        return B_NOT_A_DIRECTORY;
    if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return B_PERMISSION_DENIED;
    return B_OK;
}

status_t OpenLockDirectory(int* dirFd) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    char fallback[64];
    const char* folder = runtime;
    if (folder == nullptr || folder[0] == '\0') {
        snprintf(fallback, sizeof(fallback), "/tmp/sorvane-%u", static_cast<unsigned>(geteuid()));
        if (mkdir(fallback, 0700) != 0 && errno != EEXIST)
            return HostStatus(errno);
        folder = fallback;
    }
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return HostStatus(errno);
    if (status_t status = CheckPrivate(fd); status != B_OK) {
        close(fd);
        return status;
    }
    *dirFd = fd;
    return B_OK;
}

} // namespace

status_t DeviceLock::Acquire() {
    if (fFd >= 0)
        return B_BUSY;
    int dirFd = -1;
    if (status_t status = OpenLockDirectory(&dirFd); status != B_OK)
        return status;
    int fd = openat(dirFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    status_t status = fd < 0 ? HostStatus(errno) : B_OK;
    close(dirFd);
    if (status != B_OK)
        return status;
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        status = HostStatus(errno);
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
