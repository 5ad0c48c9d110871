/*
 * Keeps the process-wide list of open alerts under one lock and wakes waiters at each change, so
 * that a thread can wait for a given number of them.
 */
#include "alert/AlertRegistry.h"

#include "alert/AlertView.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace BPrivate {

namespace {

std::mutex sLock;
std::condition_variable sChanged;
std::vector<BAlert*> sOpen;

} // namespace

void ListOpenAlert(BAlert* alert) {
    {
        std::lock_guard lock(sLock);
        sOpen.push_back(alert);
    }
    sChanged.notify_all();
}

void UnlistOpenAlert(BAlert* alert) {
    {
        std::lock_guard lock(sLock);
        std::erase(sOpen, alert);
    }
    sChanged.notify_all();
}

void ForEachOpenAlert(const std::function<void(BAlert*)>& visit) {
    std::lock_guard lock(sLock);
    // The lock is held throughout, so no alert leaves the list meanwhile; visit must not list,
    // unlist or wait, as the mutex is not recursive.
    for (BAlert* alert : sOpen)
        visit(alert);
}

bool WaitForOpenAlertCount(size_t count, bigtime_t timeout) {
    std::unique_lock lock(sLock);
    // False if the count still differs once the timeout is over.
    return sChanged.wait_for(lock, std::chrono::microseconds(timeout),
                             [count] { return sOpen.size() == count; });
}

const AlertLayout& AlertAccess::Layout(const BAlert* alert) {
    return alert->fView->Layout();
}

} // namespace BPrivate
