/*
 * Holds a non-blocking exclusive lock through an open descriptor for as long as the object lives;
 * closing it gives the lock up.
 */
#include "ShelfLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

ShelfLock::~ShelfLock() {
    if (fFd >= 0)
        close(fFd);
}

status_t ShelfLock::Acquire(const std::string& shelfPath) {
    const std::string path = shelfPath + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == EACCES ? B_PERMISSION_DENIED : B_IO_ERROR;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? B_BUSY : B_IO_ERROR;
    }
    fFd = fd;
    return B_OK;
}
