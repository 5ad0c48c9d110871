#include "kernel/Waiter.h"

#include "storage/Syscall.h"

#include <algorithm>

namespace BPrivate {

namespace {

// The caller's descriptors follow the wake-up and the timer.
constexpr size_t kOwnDescriptors = 2;

} // namespace

Waiter::Waiter() {
    Syscall::EventFd(&fWake);
    Syscall::TimerFd(&fTimer);
}

status_t Waiter::InitCheck() const {
    return fWake.IsValid() && fTimer.IsValid() ? B_OK : B_NO_MORE_FDS;
}

void Waiter::Wake() {
    if (!fWakePending.exchange(true, std::memory_order_acq_rel)) {
        const uint64 one = 1;
        Syscall::Write(fWake.Get(), &one, sizeof(one));
    }
    std::lock_guard guard(fListenersLock);
    for (Waiter* listener : fListeners)
        listener->Wake();
}

status_t Waiter::SetTimer(bigtime_t period) {
    if (period <= 0)
        return Syscall::SetTimer(fTimer.Get(), 0, 0);
    return Syscall::SetTimer(fTimer.Get(), Syscall::MonotonicTime() + period, period);
}

uint32 Waiter::Wait(pollfd* others, size_t count, bigtime_t timeout) {
    pollfd fds[kOwnDescriptors + kMaxOthers] = {{fWake.Get(), POLLIN, 0},
                                                {fTimer.Get(), POLLIN, 0}};
    count = std::min(count, kMaxOthers);
    std::copy(others, others + count, fds + kOwnDescriptors);
    if (Syscall::Poll(fds, kOwnDescriptors + count, timeout) <= 0)
        return 0;
    uint32 events = 0;
    uint64 value;
    if ((fds[0].revents & POLLIN) != 0) {
        // The count is read before the flag is taken back: a wake-up given
        // in between wrote nothing, and its change is seen by the caller,
        // who looks after this returns; one given later writes again.
        // Taken back first, a write in between would be read away with the
        // flag left set, and no later wake-up would write.
        Syscall::Read(fWake.Get(), &value, sizeof(value));
        fWakePending.exchange(false, std::memory_order_acq_rel);
        events |= kWoken;
    }
    // The count of deadlines passed; a read that finds none means the timer
    // was set again since the poll.
    if ((fds[1].revents & POLLIN) != 0 && Syscall::Read(fTimer.Get(), &value, sizeof(value)) > 0)
        events |= kTimerDue;
    for (size_t i = 0; i < count; i++) {
        others[i].revents = fds[kOwnDescriptors + i].revents;
        if (others[i].revents != 0)
            events |= kOther;
    }
    return events;
}

void Waiter::AddListener(Waiter* listener) {
    std::lock_guard guard(fListenersLock);
    fListeners.push_back(listener);
}

void Waiter::RemoveListener(Waiter* listener) {
    std::lock_guard guard(fListenersLock);
    std::erase(fListeners, listener);
}

} // namespace BPrivate
