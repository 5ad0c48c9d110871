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
// index; their busy time is kMissingTime. A line that does not parse counts as
// missing. Returns B_BAD_DATA, with every time missing, when the text holds no
// processor line at all.
constexpr bigtime_t kMissingTime = -1;
status_t ParseProcStat(const char* text, size_t length, int32 minimumCount, int64 ticksPerSecond,
                       system_info* info);

// Reads bytes of the text from offset into buffer: the count read, 0 at the
// end, or a negative status.
typedef ssize_t (*TextReader)(void* cookie, char* buffer, size_t size, off_t offset);

// Parses the text as above, read piece by piece into buffer, which holds size
// bytes, at least 4: a read shorter than the buffer ends the text. A line longer than the
// buffer counts as missing, and the lines after it still read. Only as much
// as the processor lines take is read. A failed read ends the text there and
// its status is returned.
status_t ParseProcStatPieces(TextReader read, void* cookie, char* buffer, size_t size,
                             int32 minimumCount, int64 ticksPerSecond, system_info* info);

// Keeps each processor's busy time steady from one reading to the next: a
// processor missing from a reading keeps its last time, and one that comes
// back, or whose count goes back, goes on from its last time, so that no
// span between two readings counts what the processor did before or while it
// was away. The first reading stands as the kernel gives it.
class SteadyBusyTimes {
public:
    void Apply(system_info* info);

private:
    bool fFirst = true;
    // What the last reading gave each processor, the amount added to the
    // kernel's count to get it, and whether the processor was in it.
    bigtime_t fReported[B_MAX_CPU_COUNT] = {};
    bigtime_t fShift[B_MAX_CPU_COUNT] = {};
    bool fSeen[B_MAX_CPU_COUNT] = {};
};

// One more than the highest index in a processor range list such as
// "0-3,5\n", the form in which the kernel lists the processors present
// (online or not); 0 if the text does not parse.
int32 ParseCpuRangeCount(const char* text, size_t length);

// /proc/stat, opened on first use and kept open; each read rewinds to the
// start with pread into a buffer sized once, so a read neither opens nor
// allocates. The busy times it gives are kept steady as above.
class ProcStatReader {
public:
    ProcStatReader() = default;
    ProcStatReader(const ProcStatReader&) = delete;
    ProcStatReader& operator=(const ProcStatReader&) = delete;

    status_t Read(system_info* info);

private:
    status_t Open();

    // The per-processor lines come first in the file. Each is at most
    // "cpu" + four digits + ten fields of twenty digits, so one read takes
    // them all for B_MAX_CPU_COUNT processors.
    static constexpr size_t kBufferSize = 256 * 1024;

    std::mutex fLock;
    FileDescriptor fFd;
    int32 fPresentCount = 0;
    int64 fTicksPerSecond = 100;
    SteadyBusyTimes fSteady;
    char fBuffer[kBufferSize];
};

} // namespace BPrivate

#endif // _PRIVATE_KERNEL_PROC_STAT_H
