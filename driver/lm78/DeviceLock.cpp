#include "DeviceLock.h"

#include "storage/PrivateDirectory.h"
#include "storage/Syscall.h"

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace BPrivate::Lm78 {

namespace {

// The folder is chosen by the same rule as the single-launch socket's, so
// every process of the user finds the same lock. Another machine's lock
// carries its name, each byte outside [A-Za-z0-9.-] written as %XX, so that
// no name can leave the folder or meet another's file.
std::string LockName(std::string_view machine) {
    if (machine == DeviceLock::kThisMachine)
        return "sorvane-lm78.lock";
    std::string name = "sorvane-lm78@";
    for (const char c : machine) {
        const auto byte = static_cast<unsigned char>(c);
        if (isalnum(byte) || c == '.' || c == '-') {
            name += c;
        } else {
            char escaped[4];
            snprintf(escaped, sizeof(escaped), "%%%02X", byte);
            name += escaped;
        }
    }
    return name + ".lock";
}

} // namespace

status_t DeviceLock::Acquire(std::string_view machine) {
    if (fFd.IsValid())
        return B_BUSY;
    FileDescriptor dirFd;
    std::string folder;
    if (status_t status = OpenRuntimeDirectory(&folder, &dirFd); status != B_OK)
        return status;
    FileDescriptor fd;
    if (status_t status = Syscall::OpenAt(dirFd.Get(), LockName(machine).c_str(),
                                          O_RDWR | O_CREAT | O_NOFOLLOW, 0600, &fd);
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

pid_t DeviceLock::Holder(std::string_view machine) {
    FileDescriptor dirFd;
    std::string folder;
    struct stat lock;
    if (OpenRuntimeDirectory(&folder, &dirFd) != B_OK ||
        fstatat(dirFd.Get(), LockName(machine).c_str(), &lock, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    // The kernel lists every lock with its holder and the file's device and
    // inode: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
    FILE* locks = fopen("/proc/locks", "re");
    if (locks == nullptr)
        return -1;
    pid_t holder = -1;
    char line[256];
    while (holder < 0 && fgets(line, sizeof(line), locks) != nullptr) {
        int pid;
        unsigned int major, minor;
        unsigned long inode;
        if (sscanf(line, "%*d: FLOCK %*s %*s %d %x:%x:%lu", &pid, &major, &minor, &inode) == 4 &&
            major == major(lock.st_dev) && minor == minor(lock.st_dev) && inode == lock.st_ino)
            holder = pid;
    }
    fclose(locks);
    return holder;
}

void DeviceLock::Release() {
    fFd.Reset();
}

} // namespace BPrivate::Lm78
