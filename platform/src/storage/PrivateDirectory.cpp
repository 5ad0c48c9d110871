#include "storage/PrivateDirectory.h"

#include "storage/Errors.h"
#include "storage/Syscall.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace BPrivate {

namespace {

bool LeavesRoomForNames(const std::string& path) {
    return path.size() + 1 + kRuntimeNameMax <= sizeof(sockaddr_un::sun_path);
}

// Opens path when it is fit and short enough, creating it first when create.
status_t OpenCandidate(const std::string& path, bool create, FileDescriptor* dirFd) {
    if (!LeavesRoomForNames(path))
        return B_NAME_TOO_LONG;
    if (create) {
        if (status_t status = Syscall::MakeDirectory(path.c_str(), 0700); status != B_OK)
            return status;
    }
    return OpenPrivateDirectory(path.c_str(), dirFd);
}

// $HOME when it is absolute and the user's own, or "". An account without a
// password database entry (a bare uid in a container) has only this home.
std::string OwnEnvironmentHome() {
    const char* home = getenv("HOME");
    struct stat info;
    if (home == nullptr || home[0] != '/' || stat(home, &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid())
        return std::string();
    return home;
}

// The host's name keeps two machines that share a home directory apart: a
// lock taken over a network file system would hold on both.
status_t HomeFolderPath(const std::string& home, std::string* path) {
    if (home.empty())
        return B_ENTRY_NOT_FOUND;
    char host[256];
    if (gethostname(host, sizeof(host)) != 0)
        return StatusForErrno(errno);
    host[sizeof(host) - 1] = '\0';
    *path = home + "/.sorvane-" + host;
    return B_OK;
}

} // namespace

status_t OpenPrivateDirectory(const char* path, FileDescriptor* dirFd) {
    // A relative name would point each process at a folder of its own
    // working directory.
    if (path == nullptr || path[0] != '/')
        return B_BAD_VALUE;
    FileDescriptor fd;
    if (status_t status = Syscall::Open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, &fd);
        status != B_OK)
        return status;
    struct stat info;
    status_t status = B_OK;
    if (fstat(fd.Get(), &info) != 0)
        status = StatusForErrno(errno);
    else if (!S_ISDIR(info.st_mode))
        status = B_NOT_A_DIRECTORY;
    else if (info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        status = B_PERMISSION_DENIED;
    if (status != B_OK)
        return status;
    *dirFd = std::move(fd);
    return B_OK;
}

status_t OpenUserTemporaryDirectory(std::string* path, FileDescriptor* dirFd) {
    const char* temporary = getenv("TMPDIR");
    if (temporary == nullptr || temporary[0] != '/')
        temporary = "/tmp";
    *path = std::string(temporary) + "/sorvane-" + std::to_string(geteuid());
    // An existing entry of that name, whoever made it, is checked like any
    // other folder before it is used.
    if (status_t status = Syscall::MakeDirectory(path->c_str(), 0700); status != B_OK)
        return status;
    return OpenPrivateDirectory(path->c_str(), dirFd);
}

status_t OpenRuntimeDirectory(std::string* path, FileDescriptor* dirFd) {
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
        *path = runtime;
        if (OpenCandidate(*path, false, dirFd) == B_OK)
            return B_OK;
    }
    if (OpenUserTemporaryDirectory(path, dirFd) == B_OK) {
        if (LeavesRoomForNames(*path))
            return B_OK;
        dirFd->Reset();
    }
    const std::string databaseHome = Syscall::DatabaseHome();
    status_t status = HomeFolderPath(databaseHome, path);
    if (status == B_OK && (status = OpenCandidate(*path, true, dirFd)) == B_OK)
        return B_OK;
    const std::string environmentHome = OwnEnvironmentHome();
    if (environmentHome.empty() || environmentHome == databaseHome)
        return status;
    if (status_t found = HomeFolderPath(environmentHome, path); found != B_OK)
        return found;
    return OpenCandidate(*path, true, dirFd);
}

} // namespace BPrivate
