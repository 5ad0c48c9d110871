/*
 * Blocks a thread until a condition holds, while still reacting once to a quit request queued at
 * the application.
 */
#include "app/ModalWait.h"

#include <Application.h>

#include "app/LooperAccess.h"

namespace BPrivate {

void WaitModally(Waiter& waiter, const std::function<bool()>& done,
                 const std::function<void()>& quit) {
    // The application outlives every wait of its own threads.
    BLooper* const application = be_app;
    // Listening starts before the first check, so that a request arriving after the check can
    // still wake the wait.
    if (application != nullptr)
        LooperAccess::WaiterOf(application).AddListener(&waiter);
    bool quitSeen = false;
    while (!done()) {
        if (!quitSeen && application != nullptr && LooperAccess::HasQuitRequest(application)) {
            quitSeen = true;
            quit();
            // quit() may itself have made done() true, so test it again before sleeping.
            continue;
        }
        waiter.Wait();
    }
    if (application != nullptr)
        LooperAccess::WaiterOf(application).RemoveListener(&waiter);
}

} // namespace BPrivate
