#include "storage/Syscall.h"

#include "storage/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace BPrivate::Syscall {

status_t Open(const char* path, int flags, mode_t mode, int* fd) {
    int result;
    do {
        result = ::open(path, flags | O_CLOEXEC, mode);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return StatusForErrno(errno);
    *fd = result;
    return B_OK;
}

ssize_t Read(int fd, void* buffer, size_t size) {
    ssize_t result;
    do {
        result = ::read(fd, buffer, size);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? StatusForErrno(errno) : result;
}

ssize_t Write(int fd, const void* buffer, size_t size) {
    const char* bytes = static_cast<const char*>(buffer);
    size_t written = 0;
    while (written < size) {
        ssize_t result = ::write(fd, bytes + written, size - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return written > 0 ? static_cast<ssize_t>(written) : StatusForErrno(errno);
        if (result == 0)
            break;
        written += static_cast<size_t>(result);
    }
    return static_cast<ssize_t>(written);
}

void Close(int fd) {
    // Linux releases the descriptor even when close is interrupted, so it is
    // never repeated.
    ::close(fd);
}

} // namespace BPrivate::Syscall
