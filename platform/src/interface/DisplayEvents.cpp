#include <Window.h>

#include "app/WindowRegistry.h"
#include "interface/WindowState.h"

namespace BPrivate {

// A newer position or screen replaces one still waiting; other events queue,
// and past the inbox's size the oldest waiting event gives way, since the
// user's latest action is the one that matters.
void WindowAccess::PostDisplayEvent(BWindow* window, const DisplayEvent& event) {
    WindowState& state = *window->fState;
    bool wake;
    {
        std::lock_guard lock(state.inboxLock);
        wake = state.inboxCount == 0;
        int32 slot = -1;
        if (event.kind == DisplayEvent::kWindowMoved ||
            event.kind == DisplayEvent::kScreenChanged) {
            for (int32 i = 0; i < state.inboxCount && slot < 0; i++) {
                if (state.inbox[i].kind == event.kind)
                    slot = i;
            }
        }
        if (slot < 0 && state.inboxCount == WindowState::kInboxSize) {
            std::copy(state.inbox + 1, state.inbox + state.inboxCount, state.inbox);
            state.inboxCount--;
        }
        if (slot < 0)
            slot = state.inboxCount++;
        state.inbox[slot] = event;
    }
    if (wake)
        window->PostMessage(kMsgDisplayEvents);
}

void DeliverDisplayEvent(const DisplayEvent& event) {
    // The registry keeps a window from finishing its destruction while we
    // visit it, so the event cannot reach a window that has gone.
    ForEachWindow([&event](BLooper* looper, uint64 serial) {
        if (event.window != 0 ? serial != event.window : event.kind != DisplayEvent::kScreenChanged)
            return;
        if (BWindow* window = dynamic_cast<BWindow*>(looper))
            WindowAccess::PostDisplayEvent(window, event);
    });
}

} // namespace BPrivate
