#ifndef _PLATFORM_REMOTE_REMOTE_HOST_H
#define _PLATFORM_REMOTE_REMOTE_HOST_H

#include <OS.h>

#include "remote/BusyCounters.h"
#include "remote/HostAddress.h"
#include "remote/NodeMetrics.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace BPrivate {

// Another machine as the network thread last heard from it: the smoothed
// busy counters of its processors and its newest chip readings. The network
// thread hands it each answer or failure; monitors read it at any time, and a
// read never waits for the network, only for the moment an answer is stored.
//
// A change between answering and failing goes to standard error once, with
// the reason: "nas:9100: connection refused", "nas:9100: answering again".
class RemoteHost {
public:
    explicit RemoteHost(HostAddress address);
    RemoteHost(const RemoteHost&) = delete;
    RemoteHost& operator=(const RemoteHost&) = delete;

    const HostAddress& Address() const { return fAddress; }
    const char* Key() const { return fAddress.key.c_str(); }

    // An answer whose processor times the host took at sampleTime (local
    // microseconds).
    void Answered(bigtime_t sampleTime, NodeMetrics metrics);
    // unreachable: nothing answered at all (refused, or no answer in time),
    // so that start-up can ask whether the exporter runs there.
    void Failed(const std::string& reason, bool unreachable = false);

    // The processors' counters at now.
    void ReadSystemInfo(bigtime_t now, system_info* info);

    // Calls visit for each chip reading of the newest answer, with the
    // chip's driver name ("" when the host names none) and the input's label
    // ("" when none); B_OK, or B_DEV_NOT_READY when no answer is fresh.
    template <typename Visit>
    status_t VisitReadings(bigtime_t now, Visit&& visit);
    // The newest value of one chip's input; B_DEV_NOT_READY when no answer
    // is fresh, B_ENTRY_NOT_FOUND when the answer does not hold it.
    status_t ReadingValue(bigtime_t now, const char* chip, const char* sensor, double* value);

    // How long a program waits for a host's first answer at start-up. The
    // failures of that time are said by the one who waits, or once it is over.
    static constexpr bigtime_t kFirstAnswerWait = 3000000;

    // Waits until the host has answered or kFirstAnswerWait has passed since
    // it was first asked. B_OK once it has answered; otherwise the reason,
    // which counts as said, with the question whether the exporter runs there
    // when nothing answered.
    status_t WaitForFirstAnswer(std::string* reason);
    // Waits up to timeout for the host to have answered once; whether it has.
    bool WaitForAnswer(bigtime_t timeout);

private:
    enum class State { kNoAnswerYet, kAnswering, kFailing };

    const HostAddress fAddress;
    std::mutex fLock;
    std::condition_variable fChanged;
    State fState = State::kNoAnswerYet;
    std::string fReason;
    bool fUnreachable = false;
    bool fEverAnswered = false;
    const bigtime_t fWatchedSince;
    BusyCounters fCounters;
    NodeMetrics fNewest;
};

template <typename Visit>
status_t RemoteHost::VisitReadings(bigtime_t now, Visit&& visit) {
    std::lock_guard<std::mutex> guard(fLock);
    if (!fCounters.Fresh(now))
        return B_DEV_NOT_READY;
    for (const NodeMetrics::Reading& reading : fNewest.readings) {
        const char* driver = "";
        for (const NodeMetrics::ChipName& name : fNewest.chipNames) {
            if (name.chip == reading.chip)
                driver = name.name.c_str();
        }
        const char* label = "";
        for (const NodeMetrics::Label& entry : fNewest.labels) {
            if (entry.chip == reading.chip && entry.sensor == reading.sensor)
                label = entry.label.c_str();
        }
        visit(reading, driver, label);
    }
    return B_OK;
}

} // namespace BPrivate

#endif // _PLATFORM_REMOTE_REMOTE_HOST_H
