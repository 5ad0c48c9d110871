#include <OS.h>

#include "kernel/ProcStat.h"
#include "kernel/TestSources.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr bigtime_t kMicrosecondsPerSecond = 1000000;

bigtime_t ReadClock(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<bigtime_t>(now.tv_sec) * kMicrosecondsPerSecond + now.tv_nsec / 1000;
}

} // namespace

// CLOCK_MONOTONIC rather than CLOCK_BOOTTIME: the kernel's busy counters stand
// still while the machine is suspended, and so does this clock, so the time a
// tick divides busy time by covers the same span as the busy time itself. It
// is also the clock the loopers' deadlines (steady_clock) wait on.
bigtime_t system_time() {
    bigtime_t now;
    if (BPrivate::TestClockNow(&now))
        return now;
    return ReadClock(CLOCK_MONOTONIC);
}

status_t get_system_info(system_info* info) {
    if (info == nullptr)
        return B_BAD_VALUE;
    status_t status;
    if (BPrivate::TestCpuSample(info, &status))
        return status;
    // One reader for the process, so /proc/stat is opened once.
    static BPrivate::ProcStatReader reader;
    return reader.Read(info);
}

status_t snooze(bigtime_t microseconds) {
    if (microseconds <= 0)
        return B_OK;
    const bigtime_t deadline = ReadClock(CLOCK_MONOTONIC) + microseconds;
    const timespec until = {static_cast<time_t>(deadline / kMicrosecondsPerSecond),
                            static_cast<long>(deadline % kMicrosecondsPerSecond * 1000)};
    // An absolute deadline, so that a signal cutting the sleep short does not
    // stretch it when it resumes.
    int result;
    while ((result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr)) == EINTR) {
    }
    return result == 0 ? B_OK : B_ERROR;
}
