#include <testing/Alerts.h>

#include "alert/AlertAccess.h"
#include "alert/AlertWatcher.h"
#include "display/DisplayBackend.h"
#include "interface/WindowState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace BPrivate::Testing {

namespace {

// The alerts on screen, oldest first. While a visitor runs, no alert can
// leave the list, so none can be destroyed under it.
class OpenAlertList : public AlertWatcher {
public:
    void Shown(BAlert* alert) override {
        {
            std::lock_guard lock(fLock);
            fOpen.push_back(alert);
        }
        fChanged.notify_all();
    }
    void Closing(BAlert* alert) override {
        {
            std::lock_guard lock(fLock);
            std::erase(fOpen, alert);
        }
        fChanged.notify_all();
    }

    void ForEach(const std::function<void(BAlert*)>& visit) {
        std::lock_guard lock(fLock);
        for (BAlert* alert : fOpen)
            visit(alert);
    }
    // Real time, whatever clock system_time reads.
    bool WaitForCount(size_t count, bigtime_t timeout) {
        std::unique_lock lock(fLock);
        return fChanged.wait_for(lock, std::chrono::microseconds(timeout),
                                 [this, count] { return fOpen.size() == count; });
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<BAlert*> fOpen;
};

// Watching from the start, so that no alert shown before a test first asks
// goes unseen. Never destroyed: alerts may close while the process exits.
OpenAlertList& sOpenAlerts = *[] {
    auto* list = new OpenAlertList;
    SetAlertWatcher(list);
    return list;
}();

void ForEachOpenAlert(const std::function<void(BAlert*)>& visit) {
    sOpenAlerts.ForEach(visit);
}

// Fills event with the alert's window and, for a button, its middle; false
// when no alert on screen has the id, or it has no such button.
bool Aim(uint64 id, int32 button, DisplayEvent* event) {
    bool found = false;
    ForEachOpenAlert([&](BAlert* alert) {
        if (WindowAccess::State(alert).serial != id)
            return;
        const AlertLayout& layout = AlertAccess::Layout(alert);
        if (button >= int32(layout.buttons.size()))
            return;
        event->window = id;
        if (button >= 0) {
            const BRect frame = layout.buttons[size_t(button)].frame;
            event->where = BPoint(std::floor((frame.left + frame.right) / 2),
                                  std::floor((frame.top + frame.bottom) / 2));
        }
        found = true;
    });
    return found;
}

} // namespace

std::vector<AlertInfo> OpenAlerts() {
    std::vector<AlertInfo> alerts;
    ForEachOpenAlert([&alerts](BAlert* alert) {
        const AlertLayout& layout = AlertAccess::Layout(alert);
        AlertInfo info;
        info.id = WindowAccess::State(alert).serial;
        info.window = alert;
        info.title = alert->Title();
        info.text = AlertAccess::Text(alert);
        info.lines = layout.lines;
        for (const AlertLayout::Button& button : layout.buttons)
            info.buttons.push_back({button.label, button.frame});
        info.type = alert->Type();
        alerts.push_back(std::move(info));
    });
    return alerts;
}

bool WaitForAlertCount(size_t count, bigtime_t timeout) {
    return sOpenAlerts.WaitForCount(count, timeout);
}

status_t ClickAlertButton(uint64 id, int32 index) {
    DisplayEvent event;
    event.kind = DisplayEvent::kMouseDown;
    if (index < 0 || !Aim(id, index, &event))
        return B_BAD_VALUE;
    DeliverDisplayEvent(event);
    return B_OK;
}

status_t PressAlertKey(uint64 id, uint32 key) {
    DisplayEvent event;
    event.kind = DisplayEvent::kKeyDown;
    event.key = key;
    if (!Aim(id, -1, &event))
        return B_BAD_VALUE;
    DeliverDisplayEvent(event);
    return B_OK;
}

} // namespace BPrivate::Testing
