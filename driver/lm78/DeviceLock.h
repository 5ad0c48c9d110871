#ifndef LM78_DEVICE_LOCK_H
#define LM78_DEVICE_LOCK_H

#include <SupportDefs.h>

#include <string>
#include <string_view>
#include <sys/types.h>

#include "storage/FileDescriptor.h"

namespace BPrivate::Lm78 {

// The lock that lets one open of the device exist at a time across all
// processes of the user, for each machine whose sensors the device serves:
// an exclusive flock on a descriptor of its own, so a second open conflicts
// even within the same process, and the kernel drops the lock when its holder
// dies. Opens for different machines never conflict.
//
// The lock files live in the user's runtime folder (OpenRuntimeDirectory):
// $XDG_RUNTIME_DIR when it is fit, else a private folder of the user's.
class DeviceLock {
public:
    // The machine the program runs on.
    static constexpr std::string_view kThisMachine = "";

    DeviceLock() = default;
    ~DeviceLock() { Release(); }

    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

    // B_BUSY while another open holds the machine's lock.
    status_t Acquire(std::string_view machine);
    // The process that holds the machine's lock, or -1 when none does or it
    // cannot be told.
    static pid_t Holder(std::string_view machine);
    void Release();

private:
    FileDescriptor fFd;
};

} // namespace BPrivate::Lm78

#endif // LM78_DEVICE_LOCK_H
