#include "storage/Errors.h"

#include <StatusText.h>

#include <cerrno>
#include <iterator>

namespace {

struct StatusEntry {
    int error; // 0 when no errno value stands for the status
    status_t status;
    const char* text;
};

// One row per status: the errno value a host call reports for it, and its text.
// Where two errno values mean the same to a caller, the second row has no text.
const StatusEntry kStatuses[] = {
    {0, B_OK, "no error"},
    {0, B_ERROR, "general error"},
    {ENOMEM, B_NO_MEMORY, "out of memory"},
    {EIO, B_IO_ERROR, "input/output error"},
    {EACCES, B_PERMISSION_DENIED, "permission denied"},
    {EINVAL, B_BAD_VALUE, "invalid argument"},
    {ETIMEDOUT, B_TIMED_OUT, "timed out"},
    {EINTR, B_INTERRUPTED, "interrupted"},
    {EAGAIN, B_WOULD_BLOCK, "operation would block"},
    {0, B_NO_INIT, "not initialised"},
    {EBUSY, B_BUSY, "device already in use"},
    {EPERM, B_NOT_ALLOWED, "operation not allowed"},
    {0, B_BAD_DATA, "bad data"},
    {EOPNOTSUPP, B_UNSUPPORTED, "operation not supported"},
    {EBADF, B_FILE_ERROR, "bad file descriptor"},
    {EEXIST, B_FILE_EXISTS, "file exists"},
    {ENOENT, B_ENTRY_NOT_FOUND, "no such file or directory"},
    {ENAMETOOLONG, B_NAME_TOO_LONG, "name too long"},
    {ENOTDIR, B_NOT_A_DIRECTORY, "not a directory"},
    {EISDIR, B_IS_A_DIRECTORY, "is a directory"},
    {ENOSPC, B_DEVICE_FULL, "no space left on device"},
    {EROFS, B_READ_ONLY_DEVICE, "read-only file system"},
    {EMFILE, B_NO_MORE_FDS, "too many open files"},
    {ENFILE, B_NO_MORE_FDS, nullptr},
    {ELOOP, B_LINK_LIMIT, "too many levels of symbolic links"},
    {ENXIO, B_DEV_NOT_READY, "device not ready"},
    {ENODEV, B_DEV_NOT_READY, nullptr},
};

} // namespace

namespace BPrivate {

status_t StatusForErrno(int error) {
    if (error == 0)
        return B_ERROR;
    for (const StatusEntry& entry : kStatuses) {
        if (entry.error == error)
            return entry.status;
    }
    return B_ERROR;
}

} // namespace BPrivate

const char* status_text(status_t status) {
    for (const StatusEntry& entry : kStatuses) {
        if (entry.status == status && entry.text != nullptr)
            return entry.text;
    }
    return "unknown error";
}
