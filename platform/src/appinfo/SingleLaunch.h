#ifndef _PLATFORM_SINGLE_LAUNCH_H
#define _PLATFORM_SINGLE_LAUNCH_H

#include <SupportDefs.h>

#include "storage/FileDescriptor.h"

#include <string>

class BAppFileInfo;

namespace BPrivate {

// Keeps a program whose launch flags ask for one copy to one copy: one per
// executable file (its device and inode) and user for single launch, one per
// signature and user for exclusive launch.
//
// The first copy holds a lock file and listens on a unix socket, both in the
// user's runtime folder (OpenRuntimeDirectory: $XDG_RUNTIME_DIR when it is
// fit, else a private folder of the user's). A later copy connects, checks with SO_PEERCRED that
// the listener is the same user, which the listener checks of it too, and is told that the running
// copy was asked to come to the front: it exits 0.
//
// The listener has no thread: the display thread polls ListenFd() and calls
// HandleRequests() when it is readable, which calls the activate hook once
// per request.
class SingleLaunch {
public:
    enum class Outcome {
        kRun,  // this is the copy that runs (or launching is not limited)
        kExit, // another copy runs and was asked to come to the front
    };

    using ActivateHook = void (*)(void* cookie);

    SingleLaunch() = default;
    ~SingleLaunch();
    SingleLaunch(const SingleLaunch&) = delete;
    SingleLaunch& operator=(const SingleLaunch&) = delete;

    // Uses the running program's own attributes; a program without them
    // launches without a limit. Any failure to set up the check lets this
    // copy run, and Status() says why.
    Outcome Start();
    // The same, from attributes already read; a failed InitCheck means none.
    Outcome Start(const BAppFileInfo& info);
    Outcome Start(uint32 appFlags, const char* signature);

    status_t Status() const { return fStatus; }
    // The listening socket, -1 when not listening.
    int ListenFd() const { return fListenFd.Get(); }
    void SetActivateHook(ActivateHook hook, void* cookie);
    // Answers every waiting request without blocking.
    void HandleRequests();

private:
    Outcome Run(status_t status);
    status_t Listen();
    status_t AskRunningCopy();

    status_t fStatus = B_NO_INIT;
    FileDescriptor fLockFd;
    FileDescriptor fListenFd;
    std::string fSocketPath;
    ActivateHook fHook = nullptr;
    void* fCookie = nullptr;
};

} // namespace BPrivate

#endif // _PLATFORM_SINGLE_LAUNCH_H
