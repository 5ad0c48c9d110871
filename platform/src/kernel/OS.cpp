#include <OS.h>

#include "kernel/ProcStat.h"
#include "kernel/SystemSources.h"
#include "remote/WatchedMachine.h"
#include "storage/Syscall.h"

#include <atomic>

namespace {

std::atomic<BPrivate::ClockSource> sClockSource{nullptr};
std::atomic<BPrivate::CpuSource> sCpuSource{nullptr};

} // namespace

void BPrivate::SetSystemSources(ClockSource clock, CpuSource cpu) {
    sClockSource.store(clock, std::memory_order_release);
    sCpuSource.store(cpu, std::memory_order_release);
}

// CLOCK_MONOTONIC rather than CLOCK_BOOTTIME: the kernel's busy counters stand
// still while the machine is suspended, and so does this clock, so the time a
// tick divides busy time by covers the same span as the busy time itself. It
// is also the clock the loopers' timers run on.
bigtime_t system_time() {
    bigtime_t now;
    const BPrivate::ClockSource source = sClockSource.load(std::memory_order_acquire);
    if (source != nullptr && source(&now))
        return now;
    return BPrivate::Syscall::MonotonicTime();
}

status_t get_system_info(system_info* info) {
    if (info == nullptr)
        return B_BAD_VALUE;
    status_t status;
    const BPrivate::CpuSource source = sCpuSource.load(std::memory_order_acquire);
    if (source != nullptr && source(info, &status))
        return status;
    BPrivate::RemoteHost* host;
    if (status = BPrivate::CurrentHost(&host); status != B_OK) {
        info->cpu_count = 0;
        return status;
    }
    if (host != nullptr) {
        host->ReadSystemInfo(system_time(), info);
        return B_OK;
    }
    // One reader for the process, so /proc/stat is opened once.
    static BPrivate::ProcStatReader reader;
    return reader.Read(info);
}

status_t snooze(bigtime_t microseconds) {
    if (microseconds <= 0)
        return B_OK;
    return BPrivate::Syscall::SleepUntil(BPrivate::Syscall::MonotonicTime() + microseconds);
}
