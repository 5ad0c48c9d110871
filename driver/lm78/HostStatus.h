#ifndef LM78_HOST_STATUS_H
#define LM78_HOST_STATUS_H

#include <SupportDefs.h>

#include <cerrno>

namespace BPrivate::Lm78 {

// The status for the errno values the driver's own host calls meet.
inline status_t HostStatus(int error) {
    switch (error) {
    case ENOENT:
        return B_ENTRY_NOT_FOUND;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case EWOULDBLOCK:
        return B_BUSY;
    case EISDIR:
        return B_IS_A_DIRECTORY;
    case ENOTDIR:
        return B_NOT_A_DIRECTORY;
    default:
        return B_IO_ERROR;
    }
}

} // namespace BPrivate::Lm78

#endif // LM78_HOST_STATUS_H
