#ifndef _PLATFORM_REMOTE_BUSY_COUNTERS_H
#define _PLATFORM_REMOTE_BUSY_COUNTERS_H

#include <OS.h>

#include <memory>

namespace BPrivate {

// Turns a host's processor samples, which arrive about once a second (late
// at times, twice at times, or not at all), into busy-time counters that a
// monitor can read at any moment as it reads this machine's: each processor's
// counter starts at the host's busy time of the first sample and advances with the local clock at
// the rate its busy time grew between the two newest samples, by their sample times. A counter
// never goes back and never jumps when a sample arrives; a rate never exceeds one processor's whole
// time. Once the newest sample is older than kStaleAfter, or two samples lie further apart than
// that, the counters stand still: the bars show no load. That is two missed requests: one missed,
// with the next answer up to half a second slow, still reads on.
//
// Samples a Prometheus server took (followScrapes) come once per scrape
// interval: they grow stale only after two and a half of the intervals
// between them, within kMaxScrapeStale.
//
// Not locked: the owner serialises the calls. Reading allocates nothing.
class BusyCounters {
public:
    static constexpr bigtime_t kStaleAfter = 2500000;
    static constexpr bigtime_t kMaxScrapeStale = 150000000;

    explicit BusyCounters(bool followScrapes = false);

    // A sample of the host's busy seconds by processor, taken at time (local
    // microseconds). One no newer than the newest so far is ignored.
    void AddSample(bigtime_t time, const double* busySeconds, int32 count);

    // The processor count of the newest sample, and each counter at now, in
    // microseconds.
    void Read(bigtime_t now, system_info* info);

    // Whether a sample has come and the newest is not older than kStaleAfter.
    bool Fresh(bigtime_t now) const;
    int32 CpuCount() const { return fNewest.count; }

private:
    struct Sample {
        bigtime_t time = 0;
        int32 count = 0;
        std::unique_ptr<double[]> busy;
        bool present = false;
    };

    // The time up to which the current rates apply, as far as now.
    bigtime_t RunsUntil(bigtime_t now) const;
    void Advance(bigtime_t now);
    void TakeRates();

    Sample fNewest;
    Sample fPrevious;
    bool fNewSample = false;
    bool fStarted = false;
    // Each counter as it stood at fAnchor, and its rate since.
    std::unique_ptr<double[]> fValue;
    std::unique_ptr<double[]> fRate;
    bigtime_t fAnchor = 0;
    // When the sample the rates came from grows stale.
    bigtime_t fRatesEnd = 0;
    const bool fFollowScrapes;
    // How old the newest sample may grow, and how far apart two may lie.
    bigtime_t fStaleAfter = kStaleAfter;
};

} // namespace BPrivate

#endif // _PLATFORM_REMOTE_BUSY_COUNTERS_H
