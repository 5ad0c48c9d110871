#ifndef _PLATFORM_SYSCALL_H
#define _PLATFORM_SYSCALL_H

#include <SupportDefs.h>

#include "storage/FileDescriptor.h"

#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>

// Thin wrappers over the host calls the platform makes. Each returns a status
// (or a byte count), so callers never look at errno. An interrupted call is
// repeated, or finished, so that a signal never shows as a failure and never
// stretches a wait. Every descriptor made here is close-on-exec and comes in
// an owner.
namespace BPrivate::Syscall {

status_t Open(const char* path, int flags, mode_t mode, FileDescriptor* fd);
// Opens path relative to the folder dirFd.
status_t OpenAt(int dirFd, const char* path, int flags, mode_t mode, FileDescriptor* fd);
ssize_t Read(int fd, void* buffer, size_t size);
// One read at offset, wherever the file's position is.
ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset);
// Writes all of buffer unless an error stops it: the bytes written, or the
// status when none were.
ssize_t Write(int fd, const void* buffer, size_t size);
// For a descriptor that has no owner of its own (a public class holds it).
void Close(int fd);
// Makes the folder path with mode, not its parents. B_OK also when something
// already stands at path: whoever opens it next checks what it is.
status_t MakeDirectory(const char* path, mode_t mode);

// Waits for an event on fds for at most timeout microseconds (negative:
// without limit). The count of descriptors with events, 0 when the time ran
// out, or a status.
ssize_t Poll(pollfd* fds, size_t count, bigtime_t timeout);

status_t Socket(int domain, int type, FileDescriptor* fd);
// Connects a blocking socket. A connect a signal cuts short goes on in the
// kernel, so it is finished by waiting for the socket, never by asking again.
// B_ENTRY_NOT_FOUND when nothing listens at the address: no socket is there,
// or nobody listens on it.
status_t Connect(int fd, const sockaddr* address, socklen_t length);
// Takes one waiting connection, passing over any whose peer gave up before
// its turn; B_WOULD_BLOCK when there is none.
status_t Accept(int fd, FileDescriptor* connection);
// flock; B_WOULD_BLOCK when a non-blocking lock is held elsewhere.
status_t Lock(int fd, int operation);

// The home directory the password database gives this user: an absolute
// path, or "" when the database has no entry for the user or no such home.
std::string DatabaseHome();

// A non-blocking eventfd, for waking a thread that polls.
status_t EventFd(FileDescriptor* fd);

// Microseconds on the kernel's monotonic clock: the one clock of the
// platform, never stepped, standing still while the machine sleeps.
bigtime_t MonotonicTime();
// Sleeps until deadline on MonotonicTime's clock.
status_t SleepUntil(bigtime_t deadline);

} // namespace BPrivate::Syscall

#endif // _PLATFORM_SYSCALL_H
