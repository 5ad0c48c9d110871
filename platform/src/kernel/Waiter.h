#ifndef _PLATFORM_WAITER_H
#define _PLATFORM_WAITER_H

#include <SupportDefs.h>

#include "storage/FileDescriptor.h"

#include <atomic>
#include <mutex>
#include <poll.h>
#include <vector>

namespace BPrivate {

// The one place a platform thread waits: a single poll on a wake-up that any
// thread may give, on a periodic timer that keeps to a grid of absolute
// deadlines, and on descriptors of the caller's own. So a tick costs one
// wake-up and no lock handover, and a wait ends for whatever must end it.
//
// Other waiters may listen: each wake-up given to this one is given to them
// too, so that a nested wait on another thread learns that something came.
class Waiter {
public:
    enum : uint32 {
        kWoken = 1 << 0,    // Wake was called since the last wait
        kTimerDue = 1 << 1, // a deadline of the timer has passed
        kOther = 1 << 2,    // one of the caller's descriptors has an event
    };

    Waiter();
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    status_t InitCheck() const;

    // From any thread: the current or next Wait returns kWoken.
    void Wake();
    // Fires period microseconds from now and every period after, on the
    // monotonic clock; deadlines missed while busy count once. 0 stops it.
    // From any thread: a wait under way keeps to the new timer at once.
    status_t SetTimer(bigtime_t period);

    static constexpr size_t kMaxOthers = 4;

    // Waits until woken, the timer is due, one of others (at most kMaxOthers,
    // whose revents it fills) has an event, or timeout microseconds pass
    // (negative: no limit).
    // What happened, as flags; 0 when the time ran out.
    uint32 Wait(pollfd* others = nullptr, size_t count = 0, bigtime_t timeout = -1);

    void AddListener(Waiter* listener);
    void RemoveListener(Waiter* listener);

private:
    // How long the poll may sleep, in microseconds (negative: no limit), to
    // wake by end (kNoEnd: none) and by the timer's next deadline.
    bigtime_t SleepFrom(bigtime_t now, bigtime_t end);
    // Whether a deadline has passed by now; if so the next one is the first
    // still ahead, so that missed deadlines count once.
    bool TakeDeadline(bigtime_t now);

    FileDescriptor fWake;
    // The timer is a grid of deadlines that the poll's timeout waits for, so
    // a tick costs that one call and no descriptor of its own.
    std::mutex fTimerLock;
    bigtime_t fPeriod = 0;
    bigtime_t fDeadline = 0;
    // Set from a Wake until the wait that sees it, so that a burst of
    // wake-ups costs one write.
    std::atomic<bool> fWakePending{false};
    std::mutex fListenersLock;
    std::vector<Waiter*> fListeners;
};

} // namespace BPrivate

#endif // _PLATFORM_WAITER_H
