#ifndef _PLATFORM_SYSCALL_H
#define _PLATFORM_SYSCALL_H

#include <SupportDefs.h>

#include <sys/types.h>

// Thin wrappers over the host calls the storage classes make. Each returns a
// status (or a byte count), so callers never look at errno. Interrupted calls
// are repeated.
namespace BPrivate::Syscall {

status_t Open(const char* path, int flags, mode_t mode, int* fd);
ssize_t Read(int fd, void* buffer, size_t size);
ssize_t Write(int fd, const void* buffer, size_t size);
void Close(int fd);

} // namespace BPrivate::Syscall

#endif // _PLATFORM_SYSCALL_H
