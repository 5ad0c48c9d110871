#ifndef _PLATFORM_MODAL_WAIT_H
#define _PLATFORM_MODAL_WAIT_H

#include <functional>

namespace BPrivate {

class Waiter;

// Waits in the calling thread until done() holds, woken through waiter,
// while the application's quit path stays alive: the first quit request
// that waits in the application's queue (from a signal, from the loss of the
// display, from the session's end), whether it came before the wait or
// during it, calls quit() once. The request itself stays queued, so that the
// application's loop handles it as always once it runs again. This is how a
// modal wait such as an alert's Go runs before the loop or from inside it.
void WaitModally(Waiter& waiter, const std::function<bool()>& done,
                 const std::function<void()>& quit);

} // namespace BPrivate

#endif // _PLATFORM_MODAL_WAIT_H
