#include "appinfo/SingleLaunch.h"

#include <AppFileInfo.h>
#include <OS.h>
#include <WatchedMachine.h>

#include "storage/Errors.h"
#include "storage/PrivateDirectory.h"
#include "storage/Syscall.h"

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
constexpr bigtime_t kReplyTimeout = 1000000;

status_t RuntimeDirectory(std::string* directory) {
    FileDescriptor fd;
    return OpenRuntimeDirectory(directory, &fd);
}

// A short, fixed-length name for a text of any length (FNV-1a).
unsigned long long NameHash(const char* text) {
    uint64 hash = 0xcbf29ce484222325ull;
    for (const char* c = text; *c != '\0'; c++)
        hash = (hash ^ uint8(*c)) * 0x100000001b3ull;
    return static_cast<unsigned long long>(hash);
}

// Names what may run once: the executable file, or the signature; for each
// machine it shows, so that a program watching another host runs beside the
// one that shows this machine.
status_t LaunchKey(uint32 appFlags, const char* signature, std::string* key) {
    char text[64];
    if ((appFlags & B_LAUNCH_MASK) == B_EXCLUSIVE_LAUNCH) {
        if (signature == nullptr || signature[0] == '\0')
            return B_BAD_VALUE;
        snprintf(text, sizeof(text), "launch-sig-%016llx", NameHash(signature));
    } else {
        struct stat info;
        if (stat("/proc/self/exe", &info) != 0)
            return StatusForErrno(errno);
        snprintf(text, sizeof(text), "launch-%llx-%llx",
                 static_cast<unsigned long long>(info.st_dev),
                 static_cast<unsigned long long>(info.st_ino));
    }
    *key = text;
    // The socket's path has little room, so the host goes in as a hash.
    if (const char* machine = watched_machine_key()) {
        snprintf(text, sizeof(text), "@%016llx", NameHash(machine));
        *key += text;
    }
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

} // namespace

SingleLaunch::~SingleLaunch() {
    if (fListenFd.IsValid()) {
        fListenFd.Reset();
        // Still holding the lock, so the socket file is ours to remove.
        unlink(fSocketPath.c_str());
    }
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
    if (fLockFd.IsValid())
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
    if (status_t status =
            Syscall::Open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600, &fLockFd);
        status != B_OK)
        return Run(status);

    // Real time, whatever clock a test has put in place of system_time's.
    bigtime_t deadline = Syscall::MonotonicTime() + kStartDeadline;
    for (;;) {
        const status_t locked = Syscall::Lock(fLockFd.Get(), LOCK_EX | LOCK_NB);
        if (locked == B_OK)
            return Run(Listen());
        if (locked != B_WOULD_BLOCK)
            return Run(locked);
        status_t status = AskRunningCopy();
        if (status == B_OK || status == B_TIMED_OUT) {
            fStatus = status;
            return Outcome::kExit;
        }
        if (status != B_WOULD_BLOCK)
            return Run(status);
        if (Syscall::MonotonicTime() >= deadline)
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
    FileDescriptor fd;
    if (status_t status = Syscall::Socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, &fd);
        status != B_OK)
        return status;
    if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(fSocketPath.c_str(), 0600) != 0 || listen(fd.Get(), 8) != 0) {
        status_t status = StatusForErrno(errno);
        unlink(fSocketPath.c_str());
        return status;
    }
    fListenFd = std::move(fd);
    return B_OK;
}

// B_OK or B_TIMED_OUT: a copy of ours runs (and answered, or not in time);
// B_WOULD_BLOCK: nobody listens yet, worth another try.
status_t SingleLaunch::AskRunningCopy() {
    sockaddr_un address;
    if (status_t status = SocketAddress(fSocketPath, &address); status != B_OK)
        return status;
    FileDescriptor fd;
    if (status_t status = Syscall::Socket(AF_UNIX, SOCK_STREAM, &fd); status != B_OK)
        return status;
    const status_t connected =
        Syscall::Connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (connected == B_ENTRY_NOT_FOUND)
        return B_WOULD_BLOCK;
    if (connected != B_OK)
        return connected;
    if (!PeerIsSameUser(fd.Get()))
        return B_PERMISSION_DENIED;
    pollfd wait = {fd.Get(), POLLIN, 0};
    if (Syscall::Poll(&wait, 1, kReplyTimeout) <= 0)
        return B_TIMED_OUT;
    char reply[sizeof(kActivatedReply)];
    if (recv(fd.Get(), reply, sizeof(reply), MSG_WAITALL) != ssize_t(sizeof(reply)) ||
        std::memcmp(reply, kActivatedReply, sizeof(reply)) != 0)
        return B_BAD_DATA;
    return B_OK;
}

void SingleLaunch::SetActivateHook(ActivateHook hook, void* cookie) {
    fHook = hook;
    fCookie = cookie;
}

void SingleLaunch::HandleRequests() {
    if (!fListenFd.IsValid())
        return;
    for (;;) {
        FileDescriptor fd;
        if (Syscall::Accept(fListenFd.Get(), &fd) != B_OK)
            return;
        // Only the same user may bring our window forward.
        if (PeerIsSameUser(fd.Get())) {
            if (fHook != nullptr)
                fHook(fCookie);
            send(fd.Get(), kActivatedReply, sizeof(kActivatedReply), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
}

} // namespace BPrivate
