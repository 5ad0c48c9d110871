#include "remote/BusyCounters.h"

#include <algorithm>
#include <utility>

namespace BPrivate {

BusyCounters::BusyCounters(bool followScrapes)
    : fValue(new double[B_MAX_CPU_COUNT]()), fRate(new double[B_MAX_CPU_COUNT]()),
      fFollowScrapes(followScrapes) {
    fNewest.busy.reset(new double[B_MAX_CPU_COUNT]());
    fPrevious.busy.reset(new double[B_MAX_CPU_COUNT]());
}

void BusyCounters::AddSample(bigtime_t time, const double* busySeconds, int32 count) {
    if (fNewest.present && time <= fNewest.time)
        return;
    count = std::clamp<int32>(count, 0, B_MAX_CPU_COUNT);
    std::swap(fPrevious, fNewest);
    fNewest.time = time;
    fNewest.count = count;
    fNewest.present = true;
    std::copy(busySeconds, busySeconds + count, fNewest.busy.get());
    fNewSample = true;
    if (fFollowScrapes && fPrevious.present) {
        fStaleAfter =
            std::clamp((fNewest.time - fPrevious.time) * 5 / 2, kStaleAfter, kMaxScrapeStale);
    }
}

bool BusyCounters::Fresh(bigtime_t now) const {
    return fNewest.present && now - fNewest.time <= fStaleAfter;
}

bigtime_t BusyCounters::RunsUntil(bigtime_t now) const {
    return std::min(now, fRatesEnd);
}

// Moves every counter on to now at its current rate, so that a new rate
// starts where the old one left off.
void BusyCounters::Advance(bigtime_t now) {
    const bigtime_t until = RunsUntil(now);
    if (until > fAnchor) {
        const double elapsed = double(until - fAnchor);
        for (int32 i = 0; i < B_MAX_CPU_COUNT; i++)
            fValue[i] += fRate[i] * elapsed;
    }
    fAnchor = std::max(fAnchor, now);
}

void BusyCounters::TakeRates() {
    const bool paired = fPrevious.present && fNewest.time - fPrevious.time <= fStaleAfter;
    const double span = double(fNewest.time - fPrevious.time);
    for (int32 i = 0; i < B_MAX_CPU_COUNT; i++) {
        double rate = 0;
        if (paired && i < fNewest.count && i < fPrevious.count)
            rate = (fNewest.busy[i] - fPrevious.busy[i]) * 1e6 / span;
        // A counter that went back is a host that restarted: no load for that
        // second rather than a negative one.
        fRate[i] = std::clamp(rate, 0.0, 1.0);
    }
    fRatesEnd = fNewest.time + fStaleAfter;
}

void BusyCounters::Read(bigtime_t now, system_info* info) {
    if (fNewSample && !fStarted) {
        // The counters start where the host's stand, as a local machine's
        // stand at its busy time since boot.
        for (int32 i = 0; i < fNewest.count; i++)
            fValue[i] = fNewest.busy[i] * 1e6;
        fStarted = true;
    }
    if (fNewSample) {
        Advance(now);
        TakeRates();
        fNewSample = false;
    }
    const bigtime_t until = RunsUntil(now);
    const double elapsed = until > fAnchor ? double(until - fAnchor) : 0.0;
    info->cpu_count = fNewest.count;
    for (int32 i = 0; i < fNewest.count; i++)
        info->cpu_infos[i].active_time = bigtime_t(fValue[i] + fRate[i] * elapsed);
}

} // namespace BPrivate
