#ifndef _PRIVATE_KERNEL_PROC_STAT_H
#define _PRIVATE_KERNEL_PROC_STAT_H

#include <OS.h>

#include "storage/FileDescriptor.h"

#include <cstddef>
#include <mutex>

namespace BPrivate {

// Reads the per-processor lines ("cpuN user nice system idle iowait irq
// softirq steal guest guest_nice") of the kernel's statistics text. Busy time
// is everything but idle and iowait; guest time is already counted in user and
// nice, so it is not added again. Ticks are converted at ticksPerSecond.
//
// The processor count is one more than the highest index seen, and at least
// minimumCount, so that processors missing from the text (offline) keep their
// index; their busy time is zero. A line that does not parse counts as
// missing. Returns B_BAD_DATA, with zeroed times, when the text holds no
// processor line at all.
status_t ParseProcStat(const char* text, size_t length, int32 minimumCount, int64 ticksPerSecond,
                       system_info* info);

// One more than the highest index in a processor range list such as
// "0-3,5\n", the form in which the kernel lists the processors present
// (online or not); 0 if the text does not parse.
int32 ParseCpuRangeCount(const char* text, size_t length);

// /proc/stat, opened on first use and kept open; each read rewinds to the
// start with pread into a buffer sized once, so a read neither opens nor
// allocates.
class ProcStatReader {
public:
    ProcStatReader() = default;
    ProcStatReader(const ProcStatReader&) = delete;
    ProcStatReader& operator=(const ProcStatReader&) = delete;

    status_t Read(system_info* info);

private:
    status_t Open();

    // The per-processor lines come first in the file. Each is at most
    // "cpu" + four digits + ten fields of twenty digits, so this holds them all
    // for B_MAX_CPU_COUNT processors; whatever follows them may be cut off.
    static constexpr size_t kBufferSize = 256 * 1024;

    std::mutex fLock;
    FileDescriptor fFd;
    int32 fPresentCount = 0;
    int64 fTicksPerSecond = 100;
    char fBuffer[kBufferSize];
};

} // namespace BPrivate

#endif // _PRIVATE_KERNEL_PROC_STAT_H
