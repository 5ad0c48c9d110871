/*
 * Keeps what is known of one watched host and shares it between the side that reports results and
 * the threads that read them. Answered and Failed store each outcome under fLock and wake the
 * waiters on fChanged; the reading methods take the same lock. Messages go to standard error when
 * the state or the reason changes, not on each failure.
 */
#include "remote/RemoteHost.h"

#include "storage/Syscall.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace BPrivate {

namespace {

void Say(const char* key, const std::string& what) {
    fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, key, what.c_str());
}

} // namespace

// The instance is read from fAddress because address has been moved from, so fAddress must be
// declared before fCounters.
RemoteHost::RemoteHost(HostAddress address)
    : fAddress(std::move(address)), fWatchedSince(Syscall::MonotonicTime()),
      fCounters(!fAddress.instance.empty()) {}

void RemoteHost::Answered(bigtime_t sampleTime, NodeMetrics metrics) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        // Must come before the swap, which leaves the previous answer in metrics.
        fCounters.AddSample(sampleTime, metrics.busySeconds.data(),
                            int32(metrics.busySeconds.size()));
        // The old answer is freed once the lock is let go.
        std::swap(fNewest, metrics);
        if (fState == State::kFailing)
            Say(Key(), "answering again");
        fState = State::kAnswering;
        fEverAnswered = true;
    }
    fChanged.notify_all();
}

void RemoteHost::Failed(const std::string& reason, bool unreachable) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        // During the first kFirstAnswerWait a failure is stored without a message or a change of
        // state, so WaitForFirstAnswer can still succeed and otherwise knows the reason.
        const bool starting = fState == State::kNoAnswerYet &&
                              Syscall::MonotonicTime() - fWatchedSince < kFirstAnswerWait;
        if (!starting) {
            if (fState != State::kFailing || reason != fReason)
                Say(Key(), reason);
            fState = State::kFailing;
        }
        fReason = reason;
        fUnreachable = unreachable;
    }
    fChanged.notify_all();
}

void RemoteHost::ReadSystemInfo(bigtime_t now, system_info* info) {
    std::lock_guard<std::mutex> guard(fLock);
    fCounters.Read(now, info);
}

status_t RemoteHost::ReadingValue(bigtime_t now, const char* chip, const char* sensor,
                                  double* value) {
    std::lock_guard<std::mutex> guard(fLock);
    // A failure does not clear fNewest; this test is what keeps old readings from being given out
    // as current.
    if (!fCounters.Fresh(now))
        return B_DEV_NOT_READY;
    for (const NodeMetrics::Reading& reading : fNewest.readings) {
        if (reading.chip == chip && reading.sensor == sensor) {
            *value = reading.value;
            return B_OK;
        }
    }
    return B_ENTRY_NOT_FOUND;
}

status_t RemoteHost::WaitForFirstAnswer(std::string* reason) {
    std::unique_lock<std::mutex> guard(fLock);
    // Counted from the start of watching, not from this call. A late caller gets a negative rest,
    // made 0 below, and so only a look at the present state.
    const bigtime_t left = fWatchedSince + kFirstAnswerWait - Syscall::MonotonicTime();
    fChanged.wait_for(guard, std::chrono::microseconds(std::max<bigtime_t>(left, 0)),
                      [this] { return fState == State::kAnswering; });
    if (fState == State::kAnswering)
        return B_OK;
    *reason = fReason.empty() ? "no answer" : fReason;
    if ((fReason.empty() || fUnreachable) && fAddress.instance.empty())
        *reason += "; is prometheus-node-exporter running there?";
    else if (fReason.empty() || fUnreachable)
        *reason += "; is the Prometheus server running at SORVANE_PROMETHEUS?";
    // With this state set, a later answer is announced, and a failure for the reason already
    // stored is not printed again.
    fState = State::kFailing;
    return B_TIMED_OUT;
}

// One past answer is enough: fEverAnswered is not reset by Failed, so this returns true at once
// even for a host that is failing now.
bool RemoteHost::WaitForAnswer(bigtime_t timeout) {
    std::unique_lock<std::mutex> guard(fLock);
    return fChanged.wait_for(guard, std::chrono::microseconds(std::max<bigtime_t>(timeout, 0)),
                             [this] { return fEverAnswered; });
}

} // namespace BPrivate
