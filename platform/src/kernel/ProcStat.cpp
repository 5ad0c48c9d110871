#include "kernel/ProcStat.h"

#include "storage/Syscall.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace BPrivate {

namespace {

// The fields of a processor line, in the kernel's order, that count as busy.
// Idle (3) and iowait (4) do not; guest (8) and guest_nice (9) are already
// inside user and nice. Fields a later kernel may append are not counted.
constexpr bool kBusyField[] = {true, true, true, false, false, true, true, true, false, false};
constexpr int kBusyFieldCount = sizeof(kBusyField) / sizeof(kBusyField[0]);
// user, nice, system and idle have been there since the first kernels.
constexpr int kRequiredFields = 4;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a decimal number at p; false if there is none or it does not fit.
bool ParseUnsigned(const char*& p, const char* end, uint64* value) {
    if (p == end || !IsDigit(*p))
        return false;
    uint64 result = 0;
    for (; p != end && IsDigit(*p); ++p) {
        const uint64 digit = static_cast<uint64>(*p - '0');
        if (result > (UINT64_MAX - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}

uint64 SaturatingAdd(uint64 a, uint64 b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

bigtime_t TicksToMicroseconds(uint64 ticks, uint64 ticksPerSecond) {
    constexpr uint64 kMicroseconds = 1000000;
    const uint64 seconds = ticks / ticksPerSecond;
    if (seconds > static_cast<uint64>(INT64_MAX) / kMicroseconds - 1)
        return INT64_MAX;
    return static_cast<bigtime_t>(seconds * kMicroseconds +
                                  ticks % ticksPerSecond * kMicroseconds / ticksPerSecond);
}

// Parses "cpuN f0 f1 ..." between p and end (no newline). False if the line is
// not a well-formed processor line; the aggregate "cpu" line is not one.
bool ParseCpuLine(const char* p, const char* end, int32* index, uint64* busyTicks) {
    p += 3;
    uint64 number;
    if (!ParseUnsigned(p, end, &number) || number >= B_MAX_CPU_COUNT)
        return false;
    *index = static_cast<int32>(number);

    uint64 busy = 0;
    int fields = 0;
    while (p != end) {
        if (*p != ' ')
            return false;
        while (p != end && *p == ' ')
            ++p;
        if (p == end)
            break;
        if (!ParseUnsigned(p, end, &number))
            return false;
        if (fields < kBusyFieldCount && kBusyField[fields])
            busy = SaturatingAdd(busy, number);
        ++fields;
    }
    if (fields < kRequiredFields)
        return false;
    *busyTicks = busy;
    return true;
}

void ZeroTimes(system_info* info, int32 from, int32 to) {
    for (int32 i = from; i < to; ++i)
        info->cpu_infos[i].active_time = 0;
}

} // namespace

status_t ParseProcStat(const char* text, size_t length, int32 minimumCount, int64 ticksPerSecond,
                       system_info* info) {
    const uint64 rate = ticksPerSecond > 0 ? static_cast<uint64>(ticksPerSecond) : 100;
    const char* p = text;
    const char* const end = text + length;
    int32 count = 0;
    bool inCpuLines = false;
    bool found = false;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (lineEnd == nullptr)
            lineEnd = end;
        if (lineEnd - p >= 3 && std::memcmp(p, "cpu", 3) == 0) {
            inCpuLines = true;
            int32 index;
            uint64 busyTicks;
            if (ParseCpuLine(p, lineEnd, &index, &busyTicks)) {
                found = true;
                if (index >= count) {
                    ZeroTimes(info, count, index);
                    count = index + 1;
                }
                info->cpu_infos[index].active_time = TicksToMicroseconds(busyTicks, rate);
            }
        } else if (inCpuLines) {
            // The processor lines come as one block; the rest of the file
            // (the long interrupt line among it) is of no interest.
            break;
        }
        p = lineEnd + 1;
    }
    const int32 total = std::max(count, std::clamp<int32>(minimumCount, 0, B_MAX_CPU_COUNT));
    ZeroTimes(info, count, total);
    info->cpu_count = total;
    return found ? B_OK : B_BAD_DATA;
}

int32 ParseCpuRangeCount(const char* text, size_t length) {
    const char* p = text;
    const char* const end = text + length;
    uint64 highest = 0;
    bool any = false;
    while (p != end && *p != '\n') {
        uint64 first, last;
        if (!ParseUnsigned(p, end, &first))
            return 0;
        last = first;
        if (p != end && *p == '-') {
            ++p;
            if (!ParseUnsigned(p, end, &last) || last < first)
                return 0;
        }
        highest = std::max(highest, last);
        any = true;
        if (p != end && *p == ',')
            ++p;
        else if (p != end && *p != '\n')
            return 0;
    }
    if (!any)
        return 0;
    return highest >= B_MAX_CPU_COUNT ? B_MAX_CPU_COUNT : static_cast<int32>(highest + 1);
}

status_t ProcStatReader::Open() {
    // Processors that are present but offline are missing from /proc/stat;
    // the present list keeps the count, and so every index, stable.
    FileDescriptor present;
    if (Syscall::Open("/sys/devices/system/cpu/present", O_RDONLY, 0, &present) == B_OK) {
        char text[256];
        const ssize_t length = Syscall::ReadAt(present.Get(), text, sizeof(text), 0);
        if (length > 0)
            fPresentCount = ParseCpuRangeCount(text, static_cast<size_t>(length));
    }
    if (const long rate = sysconf(_SC_CLK_TCK); rate > 0)
        fTicksPerSecond = rate;
    return Syscall::Open("/proc/stat", O_RDONLY, 0, &fFd);
}

status_t ProcStatReader::Read(system_info* info) {
    std::lock_guard<std::mutex> lock(fLock);
    status_t status = fFd.IsValid() ? B_OK : Open();
    size_t length = 0;
    if (status == B_OK) {
        // From the start of the file, wherever an earlier read left off.
        const ssize_t result = Syscall::ReadAt(fFd.Get(), fBuffer, kBufferSize, 0);
        if (result < 0)
            status = static_cast<status_t>(result);
        else
            length = static_cast<size_t>(result);
    }
    if (length == kBufferSize) {
        // The file went on past the buffer: its last line may be cut short.
        const void* lastNewline = memrchr(fBuffer, '\n', length);
        length = lastNewline != nullptr
                     ? static_cast<size_t>(static_cast<const char*>(lastNewline) - fBuffer) + 1
                     : 0;
    }
    const status_t parsed = ParseProcStat(fBuffer, length, fPresentCount, fTicksPerSecond, info);
    return status != B_OK ? status : parsed;
}

} // namespace BPrivate
