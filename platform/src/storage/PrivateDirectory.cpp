#include "storage/PrivateDirectory.h"

#include "storage/Errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

status_t OpenPrivateDirectory(const char* path, int* dirFd) {
    // A relative name would point each process at a folder of its own
    // working directory.
    if (path == nullptr || path[0] != '/')
        return B_BAD_VALUE;
    int fd;
    do {
        fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return StatusForErrno(errno);
    struct stat info;
    status_t status = B_OK;
    if (fstat(fd, &info) != 0)
        status = StatusForErrno(errno);
    else if (!S_ISDIR(info.st_mode))
        status = B_NOT_A_DIRECTORY;
    else if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        status = B_PERMISSION_DENIED;
    if (status != B_OK) {
        close(fd);
        return status;
    }
    *dirFd = fd;
    return B_OK;
}

status_t OpenUserTemporaryDirectory(std::string* path, int* dirFd) {
    const char* temporary = getenv("TMPDIR");
    if (temporary == nullptr || temporary[0] != '/')
        temporary = "/tmp";
    *path = std::string(temporary) + "/sorvane-" + std::to_string(geteuid());
    // An existing entry of that name, whoever made it, is checked like any
    // other folder before it is used.
    if (mkdir(path->c_str(), 0700) != 0 && errno != EEXIST)
        return StatusForErrno(errno);
    return OpenPrivateDirectory(path->c_str(), dirFd);
}

} // namespace BPrivate
