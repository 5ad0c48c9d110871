#include "appinfo/SingleLaunch.h"

#include <AppFileInfo.h>
#include <OS.h>

#include "storage/Errors.h"
#include "storage/PrivateDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// What the running copy answers once it has passed on the request.
constexpr char kActivatedReply[8] = {'S', 'V', 'A', 'C', 'T', 'I', 'V', 'E'};
// A starting first copy takes the lock a moment before it listens, and a
// dying one lets go of the lock a moment after it stops listening: a later
// copy retries for this long before it runs on its own.
constexpr bigtime_t kStartDeadline = 2000000;
constexpr bigtime_t kRetryDelay = 20000;
constexpr int kReplyTimeoutMs = 1000;

status_t RuntimeDirectory(std::string* directory) {
    int fd;
    if (status_t status = OpenRuntimeDirectory(directory, &fd); status != B_OK)
        return status;
    close(fd);
    return B_OK;
}

// Names what may run once: the executable file, or the signature.
status_t LaunchKey(uint32 appFlags, const char* signature, std::string* key) {
    char text[64];
    if ((appFlags & B_LAUNCH_MASK) == B_EXCLUSIVE_LAUNCH) {
        if (signature == nullptr || signature[0] == '\0')
            return B_BAD_VALUE;
        uint64 hash = 0xcbf29ce484222325ull;
        for (const char* c = signature; *c != '\0'; c++)
            hash = (hash ^ uint8(*c)) * 0x100000001b3ull;
        snprintf(text, sizeof(text), "launch-sig-%016llx", static_cast<unsigned long long>(hash));
    } else {
        struct stat info;
        if (stat("/proc/self/exe", &info) != 0)
            return StatusForErrno(errno);
        snprintf(text, sizeof(text), "launch-%llx-%llx",
                 static_cast<unsigned long long>(info.st_dev),
                 static_cast<unsigned long long>(info.st_ino));
    }
    *key = text;
    return B_OK;
}

status_t SocketAddress(const std::string& path, sockaddr_un* address) {
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof(address->sun_path))
        return B_NAME_TOO_LONG;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return B_OK;
}

bool PeerIsSameUser(int fd) {
    ucred credentials;
    socklen_t length = sizeof(credentials);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof(credentials) && credentials.uid == geteuid();
}

// Real time, whatever clock a test has put in place of system_time's.
bigtime_t Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

SingleLaunch::~SingleLaunch() {
    if (fListenFd >= 0) {
        close(fListenFd);
        // Still holding the lock, so the socket file is ours to remove.
        unlink(fSocketPath.c_str());
    }
    if (fLockFd >= 0)
        close(fLockFd);
}

SingleLaunch::Outcome SingleLaunch::Start() {
    BAppFileInfo info;
    info.SetToRunningApp();
    return Start(info);
}

SingleLaunch::Outcome SingleLaunch::Start(const BAppFileInfo& info) {
    uint32 flags = B_MULTIPLE_LAUNCH;
    char signature[B_MIME_TYPE_LENGTH] = "";
    if (info.InitCheck() == B_OK) {
        info.GetAppFlags(&flags);
        info.GetSignature(signature);
    }
    return Start(flags, signature);
}

SingleLaunch::Outcome SingleLaunch::Start(uint32 appFlags, const char* signature) {
    if (fLockFd >= 0)
        return Run(B_NOT_ALLOWED);
    uint32 launch = appFlags & B_LAUNCH_MASK;
    if (launch != B_SINGLE_LAUNCH && launch != B_EXCLUSIVE_LAUNCH)
        return Run(B_OK);

    std::string directory, key;
    if (status_t status = RuntimeDirectory(&directory); status != B_OK)
        return Run(status);
    if (status_t status = LaunchKey(appFlags, signature, &key); status != B_OK)
        return Run(status);
    fSocketPath = directory + "/" + key;
    std::string lockPath = fSocketPath + ".lock";
    fLockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fLockFd < 0)
        return Run(StatusForErrno(errno));

    bigtime_t deadline = Now() + kStartDeadline;
    for (;;) {
        if (flock(fLockFd, LOCK_EX | LOCK_NB) == 0)
            return Run(Listen());
        if (errno != EWOULDBLOCK)
            return Run(StatusForErrno(errno));
        status_t status = AskRunningCopy();
        if (status == B_OK || status == B_TIMED_OUT) {
            fStatus = status;
            return Outcome::kExit;
        }
        if (status != B_WOULD_BLOCK)
            return Run(status);
        if (Now() >= deadline)
            return Run(B_TIMED_OUT);
        snooze(kRetryDelay);
    }
}

SingleLaunch::Outcome SingleLaunch::Run(status_t status) {
    fStatus = status;
    return Outcome::kRun;
}

status_t SingleLaunch::Listen() {
    sockaddr_un address;
    if (status_t status = SocketAddress(fSocketPath, &address); status != B_OK)
        return status;
    // A socket file left by a copy that crashed; the lock says none listens.
    unlink(fSocketPath.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return StatusForErrno(errno);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(fSocketPath.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        status_t status = StatusForErrno(errno);
        close(fd);
        unlink(fSocketPath.c_str());
        return status;
    }
    fListenFd = fd;
    return B_OK;
}

// B_OK or B_TIMED_OUT: a copy of ours runs (and answered, or not in time);
// B_WOULD_BLOCK: nobody listens yet, worth another try.
status_t SingleLaunch::AskRunningCopy() {
    sockaddr_un address;
    if (status_t status = SocketAddress(fSocketPath, &address); status != B_OK)
        return status;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return StatusForErrno(errno);
    status_t status = B_OK;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        status = errno == ENOENT || errno == ECONNREFUSED ? B_WOULD_BLOCK : StatusForErrno(errno);
    } else if (!PeerIsSameUser(fd)) {
        status = B_PERMISSION_DENIED;
    } else {
        pollfd wait = {fd, POLLIN, 0};
        char reply[sizeof(kActivatedReply)];
        int ready;
        while ((ready = poll(&wait, 1, kReplyTimeoutMs)) < 0 && errno == EINTR) {
        }
        if (ready <= 0)
            status = B_TIMED_OUT;
        else if (recv(fd, reply, sizeof(reply), MSG_WAITALL) != ssize_t(sizeof(reply)) ||
                 std::memcmp(reply, kActivatedReply, sizeof(reply)) != 0)
            status = B_BAD_DATA;
    }
    close(fd);
    return status;
}

void SingleLaunch::SetActivateHook(ActivateHook hook, void* cookie) {
    fHook = hook;
    fCookie = cookie;
}

void SingleLaunch::HandleRequests() {
    if (fListenFd < 0)
        return;
    for (;;) {
        int fd = accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // Only the same user may bring our window forward.
        if (PeerIsSameUser(fd)) {
            if (fHook != nullptr)
                fHook(fCookie);
            send(fd, kActivatedReply, sizeof(kActivatedReply), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        close(fd);
    }
}

} // namespace BPrivate
