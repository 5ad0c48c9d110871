#include "kernel/Waiter.h"

#include "storage/Syscall.h"

#include <algorithm>
#include <limits>

namespace BPrivate {

namespace {

// The caller's descriptors follow the wake-up.
constexpr size_t kOwnDescriptors = 1;
constexpr bigtime_t kNoEnd = std::numeric_limits<bigtime_t>::max();

} // namespace

Waiter::Waiter() {
    Syscall::EventFd(&fWake);
}

status_t Waiter::InitCheck() const {
    return fWake.IsValid() ? B_OK : B_NO_MORE_FDS;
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
    {
        std::lock_guard guard(fTimerLock);
        fPeriod = std::max<bigtime_t>(period, 0);
        fDeadline = fPeriod > 0 ? Syscall::MonotonicTime() + fPeriod : 0;
    }
    // Ends a poll that sleeps for the old timer; with no wake-up pending the
    // wait goes on for the new one without reporting it.
    const uint64 one = 1;
    Syscall::Write(fWake.Get(), &one, sizeof(one));
    return B_OK;
}

bigtime_t Waiter::SleepFrom(bigtime_t now, bigtime_t end) {
    bigtime_t until = end;
    {
        std::lock_guard guard(fTimerLock);
        if (fPeriod > 0)
            until = std::min(until, fDeadline);
    }
    return until == kNoEnd ? -1 : std::max<bigtime_t>(until - now, 0);
}

bool Waiter::TakeDeadline(bigtime_t now) {
    std::lock_guard guard(fTimerLock);
    if (fPeriod <= 0 || now < fDeadline)
        return false;
    fDeadline += ((now - fDeadline) / fPeriod + 1) * fPeriod;
    return true;
}

uint32 Waiter::Wait(pollfd* others, size_t count, bigtime_t timeout) {
    pollfd fds[kOwnDescriptors + kMaxOthers] = {{fWake.Get(), POLLIN, 0}};
    count = std::min(count, kMaxOthers);
    std::copy(others, others + count, fds + kOwnDescriptors);
    bigtime_t now = Syscall::MonotonicTime();
    const bigtime_t end = timeout < 0 ? kNoEnd : now + timeout;
    for (;;) {
        uint32 events = 0;
        const ssize_t ready = Syscall::Poll(fds, kOwnDescriptors + count, SleepFrom(now, end));
        if (ready < 0)
            return 0;
        if (ready > 0) {
            if ((fds[0].revents & POLLIN) != 0) {
                // The count is read before the flag is taken back: a wake-up
                // given in between wrote nothing, and its change is seen by
                // the caller, who looks after this returns; one given later
                // writes again. Taken back first, a write in between would be
                // read away with the flag left set, and no later wake-up
                // would write. A count with no flag set came from SetTimer.
                uint64 value;
                Syscall::Read(fWake.Get(), &value, sizeof(value));
                if (fWakePending.exchange(false, std::memory_order_acq_rel))
                    events |= kWoken;
            }
            for (size_t i = 0; i < count; i++) {
                others[i].revents = fds[kOwnDescriptors + i].revents;
                if (others[i].revents != 0)
                    events |= kOther;
            }
        }
        now = Syscall::MonotonicTime();
        if (TakeDeadline(now))
            events |= kTimerDue;
        if (events != 0 || now >= end)
            return events;
    }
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
