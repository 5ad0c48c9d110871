#ifndef _PLATFORM_LOOPER_ACCESS_H
#define _PLATFORM_LOOPER_ACCESS_H

#include <Looper.h>

#include "kernel/Waiter.h"

namespace BPrivate {

// The platform's way into a looper.
class LooperAccess {
public:
    // What the looper's thread waits in; woken by every message posted.
    static Waiter& WaiterOf(BLooper* looper) { return *looper->fWaiter; }
    // Whether a B_QUIT_REQUESTED for the looper itself waits in its queue.
    static bool HasQuitRequest(BLooper* looper);
    // Whether the looper agreed to quit and is on its way out.
    static bool IsQuitting(BLooper* looper) { return looper->IsQuitting(); }
};

} // namespace BPrivate

#endif // _PLATFORM_LOOPER_ACCESS_H
