#ifndef _WINDOW_STATE_H
#define _WINDOW_STATE_H

#include <View.h>
#include <Window.h>

#include "display/DisplayBackend.h"
#include "interface/Canvas.h"

#include <memory>
#include <mutex>

namespace BPrivate {

// What a window keeps out of its public header.
struct WindowState {
    static constexpr int32 kInboxSize = 8;

    Canvas canvas;
    std::unique_ptr<DisplayWindow> display;
    status_t initStatus = B_NO_INIT;
    uint64 serial = 0;
    // The moves asked of the display window so far.
    uint64 moves = 0;

    // Events from the display thread, which may not take the window's lock.
    // A wake-up message goes out only when the inbox turns non-empty.
    std::mutex inboxLock;
    DisplayEvent inbox[kInboxSize];
    int32 inboxCount = 0;
};

// The platform's way into a window, for the display thread and for tests.
class WindowAccess {
public:
    static WindowState& State(BWindow* window) { return *window->fState; }
    static BView* Root(BWindow* window) { return window->fRoot; }
    static void Redraw(BWindow* window) { window->Redraw(); }
    static void PulseViews(BWindow* window) { window->PulseViews(); }
    static void Present(BWindow* window) { window->Present(); }
    // Queues the event for the window's thread; called without its lock.
    static void PostDisplayEvent(BWindow* window, const DisplayEvent& event);
    // Handles what is queued, in the calling thread, which holds the lock.
    static bool HandleDisplayEvents(BWindow* window) { return window->HandleDisplayEvents(); }
    // Where the view's (0, 0) lies in its window's store.
    static BPoint Origin(const BView* view) {
        return BPoint(float(view->fOriginX), float(view->fOriginY));
    }
};

// Private message codes of a window.
enum : uint32 {
    kMsgFirstShow = '_wSH',
    kMsgRedraw = '_wRD',
    kMsgDisplayEvents = '_wDE',
};

} // namespace BPrivate

#endif // _WINDOW_STATE_H
