// A host's processor samples arrive about once a second, late, twice or not
// at all; the counters a monitor reads between them must move as a local
// machine's do. Each case feeds a host whose processor 0 is busy half the
// time and processor 1 a quarter, and reads the counters every 200 ms.

#include "remote/BusyCounters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using BPrivate::BusyCounters;

constexpr bigtime_t kSecond = 1000000;
constexpr bigtime_t kTick = 200000;

struct Sample {
    double at;      // seconds: when the host took it
    double arrives; // seconds: when it reaches the counters
    double busy0;   // busy seconds of processor 0 and 1 at that moment
    double busy1;
};

// The host's counters at t when it has run since boot at its steady loads.
Sample Steady(double at, double lateBy = 0.1) {
    return {at, at + lateBy, 0.5 * at, 0.25 * at};
}

std::vector<Sample> SteadyFrom(double first, double last) {
    std::vector<Sample> samples;
    for (double t = first; t <= last + 1e-9; t += 1)
        samples.push_back(Steady(t));
    return samples;
}

struct Span {
    double from, to; // seconds: ticks in (from, to] read this share of the tick
    double load0, load1;
};

struct Case {
    const char* what;
    std::vector<Sample> samples;
    std::vector<Span> spans;
    bool followScrapes = false; // a server's samples, once per scrape interval
};

std::vector<Sample> ScrapedFrom(double first, double last, double interval) {
    std::vector<Sample> samples;
    for (double t = first; t <= last + 1e-9; t += interval)
        samples.push_back(Steady(t, 0.5));
    return samples;
}

std::vector<Sample> Join(std::vector<Sample> a, const std::vector<Sample>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> kCases = {
        {"steady, once a second", SteadyFrom(1, 12), {{0, 2.1, 0, 0}, {2.2, 12, 0.5, 0.25}}},
        {"one answer 400 ms late",
         Join(Join(SteadyFrom(1, 4), {Steady(5.4, 0)}), SteadyFrom(6, 12)),
         {{2.2, 12, 0.5, 0.25}}},
        {"one answer arrives twice",
         Join(Join(SteadyFrom(1, 5), {Steady(5, 0.5)}), SteadyFrom(6, 12)),
         {{2.2, 12, 0.5, 0.25}}},
        {"an old answer after a newer one",
         Join(Join(SteadyFrom(1, 6), {Steady(4, 2.5)}), SteadyFrom(7, 12)),
         {{2.2, 12, 0.5, 0.25}}},
        {"one second missed", Join(SteadyFrom(1, 4), SteadyFrom(6, 12)), {{2.2, 12, 0.5, 0.25}}},
        // Stale two and a half seconds after the last answer.
        {"the host goes", SteadyFrom(1, 5), {{2.2, 7.4, 0.5, 0.25}, {7.6, 12, 0, 0}}},
        {"the host comes back",
         Join(SteadyFrom(1, 5), SteadyFrom(10, 14)),
         {{2.2, 7.4, 0.5, 0.25}, {7.6, 11.2, 0, 0}, {11.2, 14, 0.5, 0.25}}},
        {"the host restarts and its counters begin again",
         Join(SteadyFrom(1, 5),
              {{6, 6.1, 0.5, 0.25}, {7, 7.1, 1.0, 0.5}, {8, 8.1, 1.5, 0.75}, {9, 9.1, 2.0, 1.0}}),
         {{2.2, 6.2, 0.5, 0.25}, {6.2, 7.2, 0, 0}, {7.2, 9, 0.5, 0.25}}},
        {"the load changes",
         Join(SteadyFrom(1, 5), {{6, 6.1, 3.5, 1.25}, {7, 7.1, 4.5, 1.25}, {8, 8.1, 5.5, 1.25}}),
         {{2.2, 6.2, 0.5, 0.25}, {6.2, 8, 1.0, 0}}},
        {"a server that scrapes every second", SteadyFrom(1, 12), {{2.2, 12, 0.5, 0.25}}, true},
        // Smooth from the second scrape on, and on between scrapes.
        {"a server that scrapes every 15 s",
         ScrapedFrom(1, 61, 15),
         {{0, 16.4, 0, 0}, {16.6, 65, 0.5, 0.25}},
         true},
        {"a server whose scrapes stop",
         Join(ScrapedFrom(1, 31, 15), {Steady(120, 0)}),
         {{16.6, 68.4, 0.5, 0.25}, {68.6, 120, 0, 0}},
         true},
    };
    return kCases;
}

TEST(BusyCounters, TicksReadTheLoadOfTheLastSecondWhateverOrderSamplesCameIn) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        auto counters = std::make_unique<BusyCounters>(c.followScrapes);
        auto info = std::make_unique<system_info>();
        size_t next = 0;
        bigtime_t previous[2] = {0, 0};
        bool started = false;
        const double end = c.samples.back().arrives + 4;
        for (bigtime_t now = kTick; now <= bigtime_t(end * kSecond); now += kTick) {
            while (next < c.samples.size() && bigtime_t(c.samples[next].arrives * kSecond) <= now) {
                const Sample& s = c.samples[next++];
                const double busy[2] = {s.busy0, s.busy1};
                counters->AddSample(bigtime_t(s.at * kSecond), busy, 2);
            }
            counters->Read(now, info.get());
            if (next == 0)
                continue;
            ASSERT_EQ(info->cpu_count, 2);
            if (!started) {
                // The counters start where the host's stood at its first
                // sample, as a local machine's stand at its time since boot.
                EXPECT_EQ(info->cpu_infos[0].active_time, bigtime_t(c.samples[0].busy0 * kSecond));
                EXPECT_EQ(info->cpu_infos[1].active_time, bigtime_t(c.samples[0].busy1 * kSecond));
                previous[0] = info->cpu_infos[0].active_time;
                previous[1] = info->cpu_infos[1].active_time;
                started = true;
                continue;
            }
            const double seconds = double(now) / kSecond;
            for (int cpu = 0; cpu < 2; cpu++) {
                const bigtime_t delta = info->cpu_infos[cpu].active_time - previous[cpu];
                previous[cpu] = info->cpu_infos[cpu].active_time;
                // Never back, never more than the whole tick: no jump.
                ASSERT_GE(delta, 0) << "at " << seconds << " s, processor " << cpu;
                ASSERT_LE(delta, kTick) << "at " << seconds << " s, processor " << cpu;
                for (const Span& span : c.spans) {
                    if (seconds > span.from + 1e-9 && seconds <= span.to + 1e-9) {
                        const double load = cpu == 0 ? span.load0 : span.load1;
                        EXPECT_NEAR(double(delta) / kTick, load, 0.01)
                            << "at " << seconds << " s, processor " << cpu;
                    }
                }
            }
        }
    }
}

TEST(BusyCounters, FreshOnlyUntilTheNewestSampleIsTwoAndAHalfSecondsOld) {
    BusyCounters counters;
    EXPECT_FALSE(counters.Fresh(0));
    const double busy[1] = {1};
    counters.AddSample(5 * kSecond, busy, 1);
    EXPECT_TRUE(counters.Fresh(5 * kSecond));
    EXPECT_TRUE(counters.Fresh(7 * kSecond + kSecond / 2));
    EXPECT_FALSE(counters.Fresh(7 * kSecond + kSecond / 2 + 1));
    EXPECT_EQ(counters.CpuCount(), 1);
}

TEST(BusyCounters, TheProcessorCountIsTheNewestSamples) {
    auto counters = std::make_unique<BusyCounters>();
    auto info = std::make_unique<system_info>();
    const double busy[3] = {1, 1, 1};
    counters->AddSample(kSecond, busy, 3);
    counters->Read(kSecond, info.get());
    EXPECT_EQ(info->cpu_count, 3);
    counters->AddSample(2 * kSecond, busy, 2);
    counters->Read(2 * kSecond, info.get());
    EXPECT_EQ(info->cpu_count, 2);
}

} // namespace
