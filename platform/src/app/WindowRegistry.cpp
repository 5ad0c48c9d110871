/*
 * Keeps one process-wide list of windows under a single mutex. An entry is added, then marked
 * withdrawn, then erased; visits and counts skip marked entries, while the wait still sees them.
 * Only erasing signals the condition variable the wait sleeps on.
 */
#include "WindowRegistry.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace BPrivate {

namespace {

struct Registration {
    BLooper* window;
    uint64 serial;
    bool withdrawn;
};

std::mutex sLock;
std::condition_variable sChanged;
std::vector<Registration> sWindows;
uint64 sNextSerial = 1;

} // namespace

void RegisterWindow(BLooper* window) {
    std::lock_guard<std::mutex> guard(sLock);
    sWindows.push_back({window, sNextSerial++, false});
}

void WithdrawWindow(BLooper* window) {
    std::lock_guard<std::mutex> guard(sLock);
    for (Registration& r : sWindows) {
        if (r.window == window)
            r.withdrawn = true;
    }
}

void UnregisterWindow(BLooper* window) {
    {
        std::lock_guard<std::mutex> guard(sLock);
        std::erase_if(sWindows, [window](const Registration& r) { return r.window == window; });
    }
    sChanged.notify_all();
}

// The lock is held across every visit, so a visitor that calls back into any function here would
// deadlock on the non-recursive mutex.
void ForEachWindow(const std::function<void(BLooper*, uint64)>& visit) {
    std::lock_guard<std::mutex> guard(sLock);
    for (const Registration& r : sWindows) {
        if (!r.withdrawn)
            visit(r.window, r.serial);
    }
}

int32 CountWindows() {
    std::lock_guard<std::mutex> guard(sLock);
    return static_cast<int32>(std::count_if(sWindows.begin(), sWindows.end(),
                                            [](const Registration& r) { return !r.withdrawn; }));
}

void WaitUntilGone(const std::vector<uint64>& serials) {
    std::unique_lock<std::mutex> guard(sLock);
    sChanged.wait(guard, [&serials] {
        // With serials {1, 2}, a live window 3 does not hold the wait up, but once withdrawn it
        // does until it is erased.
        return std::none_of(sWindows.begin(), sWindows.end(), [&serials](const Registration& r) {
            return r.withdrawn ||
                   std::find(serials.begin(), serials.end(), r.serial) != serials.end();
        });
    });
}

} // namespace BPrivate
