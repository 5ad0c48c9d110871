/*
 * Wraps host calls so that callers get a status, or a count that is negative on failure, instead
 * of errno. Calls that give a new descriptor pass it through Own into a FileDescriptor, and set
 * close-on-exec in the same call, so that no program started by another thread can inherit it in
 * between. Times are microseconds on the monotonic clock, so a deadline for SleepUntil has to be
 * computed from MonotonicTime.
 */
#include "storage/Syscall.h"

#include "storage/Errors.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

// Passing the descriptor already held would close it and then keep its number, so fd must be a
// different one, or -1 for none.
void FileDescriptor::Reset(int fd) {
    if (fFd >= 0)
        Syscall::Close(fFd);
    fFd = fd;
}

namespace Syscall {

namespace {

constexpr bigtime_t kMicrosecondsPerSecond = 1000000;

// 1500000 microseconds become 1 second and 500000000 nanoseconds. A negative time would give
// fields the host rejects, which is why Poll stops at 0.
timespec ToTimespec(bigtime_t microseconds) {
    return {static_cast<time_t>(microseconds / kMicrosecondsPerSecond),
            static_cast<long>(microseconds % kMicrosecondsPerSecond * 1000)};
}

// The result of a call that gives a new descriptor, into its owner.
status_t Own(int result, FileDescriptor* fd) {
    // On failure *fd keeps what it held; on success Reset closes that first.
    if (result < 0)
        return StatusForErrno(errno);
    fd->Reset(result);
    return B_OK;
}

} // namespace

status_t Open(const char* path, int flags, mode_t mode, FileDescriptor* fd) {
    return OpenAt(AT_FDCWD, path, flags, mode, fd);
}

status_t OpenAt(int dirFd, const char* path, int flags, mode_t mode, FileDescriptor* fd) {
    int result;
    do {
        result = ::openat(dirFd, path, flags | O_CLOEXEC, mode);
    } while (result < 0 && errno == EINTR);
    return Own(result, fd);
}

// May return fewer bytes than size, and 0 at the end of the file; only an interrupted call is
// repeated.
ssize_t Read(int fd, void* buffer, size_t size) {
    ssize_t result;
    do {
        result = ::read(fd, buffer, size);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? StatusForErrno(errno) : result;
}

// Leaves the descriptor's file position alone, so readers sharing it do not disturb each other.
ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) {
    ssize_t result;
    do {
        result = ::pread(fd, buffer, size, offset);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? StatusForErrno(errno) : result;
}

// Continues after short writes until everything is out. If an error comes after 6 of 10 bytes, the
// result is 6 and the error itself is not reported, so callers must compare the result with size.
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

// Anything already at path counts as success, even a plain file or a folder with another mode. A
// caller that depends on either has to check afterwards, as OpenPrivateDirectory does.
status_t MakeDirectory(const char* path, mode_t mode) {
    return ::mkdir(path, mode) == 0 || errno == EEXIST ? B_OK : StatusForErrno(errno);
}

ssize_t Poll(pollfd* fds, size_t count, bigtime_t timeout) {
    // Fixed once, so signals do not lengthen the wait: with a timeout of 500000 and a signal after
    // 200000, the next round waits 300000. A negative timeout waits without limit; a result of 0
    // means time ran out.
    const bigtime_t deadline = timeout >= 0 ? MonotonicTime() + timeout : 0;
    for (;;) {
        timespec left;
        if (timeout >= 0)
            left = ToTimespec(std::max<bigtime_t>(deadline - MonotonicTime(), 0));
        const int result = ::ppoll(fds, count, timeout >= 0 ? &left : nullptr, nullptr);
        if (result >= 0)
            return result;
        if (errno != EINTR)
            return StatusForErrno(errno);
    }
}

status_t Socket(int domain, int type, FileDescriptor* fd) {
    return Own(::socket(domain, type | SOCK_CLOEXEC, 0), fd);
}

status_t Connect(int fd, const sockaddr* address, socklen_t length) {
    if (::connect(fd, address, length) == 0)
        return B_OK;
    // Gives the same status as a missing socket file (ENOENT), so callers see one answer when
    // nobody listens.
    if (errno == ECONNREFUSED)
        return B_ENTRY_NOT_FOUND;
    if (errno != EINTR)
        return StatusForErrno(errno);
    // An interrupted connect may still be under way, and calling it again could report that
    // instead of the outcome. So wait until the socket is writable, then read the result from
    // SO_ERROR.
    pollfd wait = {fd, POLLOUT, 0};
    if (const ssize_t ready = Poll(&wait, 1, -1); ready < 0)
        return static_cast<status_t>(ready);
    int error = 0;
    socklen_t size = sizeof(error);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return StatusForErrno(errno);
    if (error != 0)
        return StatusForErrno(error);
    // A unix socket gives its request up when interrupted, and then counts as
    // writable without a peer.
    sockaddr_storage peer;
    socklen_t peerLength = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return B_INTERRUPTED;
    return B_OK;
}

status_t Accept(int fd, FileDescriptor* connection) {
    int result;
    do {
        // ECONNABORTED means that one peer gave up while queued; the listening socket still works,
        // so the next connection is taken.
        result = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    } while (result < 0 && (errno == EINTR || errno == ECONNABORTED));
    return Own(result, connection);
}

// With LOCK_NB in operation, a lock held elsewhere gives B_WOULD_BLOCK at once; without it the
// call waits, through signals too.
status_t Lock(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? B_OK : StatusForErrno(errno);
}

std::string DatabaseHome() {
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    // The entry's strings lie in buffer, so the path is copied into the returned string before
    // buffer goes. An entry too large for it gives "", like a missing one.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof(buffer), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::string();
    return found->pw_dir;
}

status_t EventFd(FileDescriptor* fd) {
    // Non-blocking, so reading it while its count is 0 gives B_WOULD_BLOCK instead of waiting.
    return Own(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), fd);
}

bigtime_t MonotonicTime() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<bigtime_t>(now.tv_sec) * kMicrosecondsPerSecond + now.tv_nsec / 1000;
}

status_t SleepUntil(bigtime_t deadline) {
    const timespec until = ToTimespec(deadline);
    // An absolute deadline, so that a signal cutting the sleep short does not
    // stretch it when it resumes.
    int result;
    while ((result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr)) == EINTR) {
    }
    // clock_nanosleep returns its error and does not set errno, so result is what gets translated.
    // A deadline already past returns B_OK at once.
    return result == 0 ? B_OK : StatusForErrno(result);
}

} // namespace Syscall

} // namespace BPrivate
