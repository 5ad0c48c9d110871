#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;

// Status codes. Every failure is negative, so a Read or Write result is either
// a byte count or one of these. The numbering is this platform's own.
enum : status_t {
    B_OK = 0,
    B_NO_ERROR = 0,
    B_ERROR = -1,

    B_NO_MEMORY = -1000,
    B_IO_ERROR,
    B_PERMISSION_DENIED,
    B_BAD_INDEX,
    B_BAD_TYPE,
    B_BAD_VALUE,
    B_NAME_NOT_FOUND,
    B_NAME_IN_USE,
    B_TIMED_OUT,
    B_INTERRUPTED,
    B_WOULD_BLOCK,
    B_NO_INIT,
    B_BUSY,
    B_NOT_ALLOWED,
    B_BAD_DATA,
    B_UNSUPPORTED,

    B_FILE_ERROR = -2000,
    B_FILE_EXISTS,
    B_ENTRY_NOT_FOUND,
    B_NAME_TOO_LONG,
    B_NOT_A_DIRECTORY,
    B_IS_A_DIRECTORY,
    B_DEVICE_FULL,
    B_READ_ONLY_DEVICE,
    B_NO_MORE_FDS,
    B_LINK_LIMIT,

    B_BAD_HANDLER = -3000,
    B_ALREADY_RUNNING,
    B_NOT_A_MESSAGE,
    B_MISMATCHED_VALUES,

    B_DEV_READ_ERROR = -4000,
    B_DEV_NOT_READY,
};

#ifndef NULL
#define NULL nullptr
#endif

#endif // _SUPPORT_DEFS_H
