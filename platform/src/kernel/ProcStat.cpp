#include "kernel/ProcStat.h"

#include "storage/Syscall.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>

namespace BPrivate {

namespace {

// The fields of a processor line, in the kernel's order, that count as busy.
// Idle (3) and iowait (4) do not; guest (8) and guest_nice (9) are already
// inside user and nice. Fields a later kernel may append are not counted.
constexpr bool kBusyField[] = {true, true, true, false, false, true, true, true, false, false};
constexpr int kBusyFieldCount = sizeof(kBusyField) / sizeof(kBusyField[0]);
// user, nice, system and idle have been there since the first kernels.
constexpr int kRequiredFields = 4;
// The longest processor line read from a text whose last line has no newline:
// "cpu", four digits and ten fields of twenty digits, with room for fields a
// later kernel may append.
constexpr size_t kLongestLastLine = 512;

unsigned DigitAt(const char* p) {
    return static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
}

// Eight bytes from p, in text order from the lowest byte up, each less '0':
// a byte below ten is a digit.
uint64 EightBytesLessZero(const char* p) {
    uint64 bytes;
    std::memcpy(&bytes, p, sizeof(bytes));
    if constexpr (std::endian::native == std::endian::big)
        bytes = __builtin_bswap64(bytes);
    return bytes ^ 0x3030303030303030;
}

// How many of those bytes, from the first, are digits. A byte is not a digit
// when its high half is set, or its low half is above nine, which adding six
// carries into the high half. A carry out of a byte comes only from one that
// is not a digit, and lands after it, where nothing is looked at.
int LeadingDigits(uint64 bytes) {
    const uint64 notDigits = (bytes | (bytes + 0x0606060606060606)) & 0xf0f0f0f0f0f0f0f0;
    return notDigits == 0 ? 8 : __builtin_ctzll(notDigits) / 8;
}

// The value of eight digit bytes, the first the most significant: pairs of
// digits, then pairs of pairs, then the whole.
uint64 EightDigitsValue(uint64 digits) {
    digits = digits * 10 + (digits >> 8);
    constexpr uint64 kPairs = 0x000000ff000000ff;
    return ((digits & kPairs) * (100 + (1000000ULL << 32)) +
            ((digits >> 16) & kPairs) * (1 + (10000ULL << 32))) >>
           32;
}

constexpr uint64 kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads a decimal number at p, which a character other than a digit follows
// before end; the end of the number, or null if there is none or it does not
// fit. Where the text lasts, eight digits are taken at once. Sixteen digits
// always fit in 64 bits; a longer number is checked digit by digit.
[[gnu::always_inline]] inline const char* ParseUnsigned(const char* p, const char* end,
                                                        uint64* value) {
    const char* const first = p;
    uint64 result = 0;
    for (int chunk = 0; chunk < 2 && end - p >= 8; ++chunk) {
        const uint64 bytes = EightBytesLessZero(p);
        const int digits = LeadingDigits(bytes);
        if (digits == 0)
            break;
        result = result * kPowersOfTen[digits] + EightDigitsValue(bytes << (64 - 8 * digits));
        p += digits;
        if (digits < 8) {
            *value = result;
            return p;
        }
    }
    for (unsigned digit; (digit = DigitAt(p)) <= 9; ++p) {
        if (p - first >= 19 && result > (UINT64_MAX - digit) / 10)
            return nullptr;
        result = result * 10 + digit;
    }
    if (p == first)
        return nullptr;
    *value = result;
    return p;
}

uint64 SaturatingAdd(uint64 a, uint64 b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Ticks to microseconds at one rate, exact and saturating at INT64_MAX. At the
// usual rates a tick is a whole number of microseconds and the conversion is a
// multiplication; the division is worked out once per text, not per line.
class TickConverter {
public:
    explicit TickConverter(uint64 ticksPerSecond)
        : fRate(ticksPerSecond),
          fMicrosecondsPerTick(kMicroseconds % ticksPerSecond == 0 ? kMicroseconds / ticksPerSecond
                                                                   : 0),
          fLastExact(kSeconds > UINT64_MAX / ticksPerSecond ? UINT64_MAX
                                                            : kSeconds * ticksPerSecond - 1) {}

    bigtime_t Microseconds(uint64 ticks) const {
        if (ticks > fLastExact)
            return INT64_MAX;
        if (fMicrosecondsPerTick != 0)
            return static_cast<bigtime_t>(ticks * fMicrosecondsPerTick);
        return static_cast<bigtime_t>(ticks / fRate * kMicroseconds +
                                      ticks % fRate * kMicroseconds / fRate);
    }

private:
    static constexpr uint64 kMicroseconds = 1000000;
    // Whole seconds from here on leave no room below INT64_MAX for the
    // microseconds of a part second.
    static constexpr uint64 kSeconds = static_cast<uint64>(INT64_MAX) / kMicroseconds;

    uint64 fRate;
    uint64 fMicrosecondsPerTick;
    uint64 fLastExact;
};

// The start of the line after the one p is in, which ends before end.
const char* NextLine(const char* p, const char* end) {
    return static_cast<const char*>(std::memchr(p, '\n', end - p)) + 1;
}

// Parses "cpuN f0 f1 ..." from p, which points past "cpu", up to the newline
// that ends the line, and returns the start of the next line. *valid tells
// whether the line was a well-formed processor line; the aggregate "cpu" line
// is not one.
[[gnu::always_inline]] inline const char* ParseCpuLine(const char* p, const char* end, bool* valid,
                                                       int32* index, uint64* busyTicks) {
    *valid = false;
    uint64 number;
    const char* next = ParseUnsigned(p, end, &number);
    if (next == nullptr || number >= B_MAX_CPU_COUNT)
        return NextLine(p, end);
    p = next;
    *index = static_cast<int32>(number);

    uint64 busy = 0;
    int fields = 0;
    while (*p == ' ') {
        while (*++p == ' ') {
        }
        if (*p == '\n')
            break;
        next = ParseUnsigned(p, end, &number);
        if (next == nullptr)
            return NextLine(p, end);
        p = next;
        if (fields < kBusyFieldCount && kBusyField[fields])
            busy = SaturatingAdd(busy, number);
        ++fields;
    }
    if (*p != '\n')
        return NextLine(p, end);
    *valid = fields >= kRequiredFields;
    *busyTicks = busy;
    return p + 1;
}

// The busy times of the processor lines of a text, as they are found.
class CpuLines {
public:
    CpuLines(system_info* info, int64 ticksPerSecond)
        : fInfo(info), fConverter(ticksPerSecond > 0 ? static_cast<uint64>(ticksPerSecond) : 100) {}

    // Reads the lines from p to end, where the last one ends with a newline;
    // false once the processor lines are over.
    bool Read(const char* p, const char* end) {
        while (p != end) {
            if (end - p >= 3 && IsCpuLine(p)) {
                fInCpuLines = true;
                bool valid;
                int32 index;
                uint64 busyTicks;
                p = ParseCpuLine(p + 3, end, &valid, &index, &busyTicks);
                if (valid)
                    Store(index, busyTicks);
            } else if (fInCpuLines) {
                // The processor lines come as one block; the rest of the file
                // (the long interrupt line among it) is of no interest.
                return false;
            } else {
                p = NextLine(p, end);
            }
        }
        return true;
    }

    // Whether the line that starts at p, of which the text holds up to end,
    // comes after the processor lines.
    bool After(const char* p, const char* end) const {
        return fInCpuLines && end - p >= 3 && !IsCpuLine(p);
    }

    // Passes over the line that starts at p, too long to read, of which the
    // text holds at least three bytes: a processor line among them counts
    // as missing.
    void PassOver(const char* p) { fInCpuLines = fInCpuLines || IsCpuLine(p); }

    int32 Count() const { return fCount; }
    bool Found() const { return fFound; }

private:
    static bool IsCpuLine(const char* p) { return p[0] == 'c' && p[1] == 'p' && p[2] == 'u'; }
    void Store(int32 index, uint64 busyTicks);

    system_info* fInfo;
    TickConverter fConverter;
    int32 fCount = 0;
    bool fInCpuLines = false;
    bool fFound = false;
};

void MissingTimes(system_info* info, int32 from, int32 to) {
    for (int32 i = from; i < to; ++i)
        info->cpu_infos[i].active_time = kMissingTime;
}

// The start of the last line of the text, which no newline ends.
const char* LastLine(const char* text, const char* end) {
    const void* lastNewline = memrchr(text, '\n', size_t(end - text));
    return lastNewline != nullptr ? static_cast<const char*>(lastNewline) + 1 : text;
}

// Every line the parser reads ends with a newline, which stops its digit
// loops without a look at the end of the text. So a last line that has none
// is read from a copy that has one.
void ReadLastLine(CpuLines& lines, const char* line, const char* end) {
    const auto length = static_cast<size_t>(end - line);
    if (length == 0 || length > kLongestLastLine)
        return;
    char copy[kLongestLastLine + 1];
    std::memcpy(copy, line, length);
    copy[length] = '\n';
    lines.Read(copy, copy + length + 1);
}

status_t Finish(const CpuLines& lines, int32 minimumCount, system_info* info) {
    const int32 count = lines.Count();
    const int32 total = std::max(count, std::clamp<int32>(minimumCount, 0, B_MAX_CPU_COUNT));
    MissingTimes(info, count, total);
    info->cpu_count = total;
    return lines.Found() ? B_OK : B_BAD_DATA;
}

ssize_t ReadProcStat(void* cookie, char* buffer, size_t size, off_t offset) {
    return Syscall::ReadAt(*static_cast<const int*>(cookie), buffer, size, offset);
}

bigtime_t SaturatingSum(bigtime_t a, bigtime_t b) {
    bigtime_t sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? INT64_MAX : 0;
}

} // namespace

void CpuLines::Store(int32 index, uint64 busyTicks) {
    fFound = true;
    if (index >= fCount) {
        MissingTimes(fInfo, fCount, index);
        fCount = index + 1;
    }
    fInfo->cpu_infos[index].active_time = fConverter.Microseconds(busyTicks);
}

status_t ParseProcStat(const char* text, size_t length, int32 minimumCount, int64 ticksPerSecond,
                       system_info* info) {
    const char* const end = text + length;
    const char* const lastLine = LastLine(text, end);
    CpuLines lines(info, ticksPerSecond);
    if (lines.Read(text, lastLine))
        ReadLastLine(lines, lastLine, end);
    return Finish(lines, minimumCount, info);
}

status_t ParseProcStatPieces(TextReader read, void* cookie, char* buffer, size_t size,
                             int32 minimumCount, int64 ticksPerSecond, system_info* info) {
    CpuLines lines(info, ticksPerSecond);
    // A line too long to read shows its first three bytes at least.
    status_t status = size >= 4 ? B_OK : B_BAD_VALUE;
    off_t offset = 0;
    // Inside a line longer than the buffer, which is passed over.
    bool passingOver = false;
    while (status == B_OK) {
        const ssize_t got = read(cookie, buffer, size, offset);
        if (got <= 0) {
            status = got < 0 ? static_cast<status_t>(got) : B_OK;
            break;
        }
        const char* p = buffer;
        const char* const end = buffer + got;
        const bool last = static_cast<size_t>(got) < size;
        if (passingOver) {
            const void* newline = std::memchr(p, '\n', size_t(got));
            if (newline == nullptr) {
                if (last)
                    break;
                offset += got;
                continue;
            }
            p = static_cast<const char*>(newline) + 1;
            passingOver = false;
        }
        const char* const lastLine = LastLine(p, end);
        if (!lines.Read(p, lastLine) || lines.After(lastLine, end))
            break;
        if (last) {
            ReadLastLine(lines, lastLine, end);
            break;
        }
        // No line ends in the rest of the buffer: one longer than it starts
        // there, unless a line starts with the buffer's next read.
        passingOver = lastLine == buffer;
        if (passingOver)
            lines.PassOver(buffer);
        offset += passingOver ? got : lastLine - buffer;
    }
    const status_t parsed = Finish(lines, minimumCount, info);
    return status != B_OK ? status : parsed;
}

void SteadyBusyTimes::Apply(system_info* info) {
    const int32 count = std::clamp<int32>(info->cpu_count, 0, B_MAX_CPU_COUNT);
    for (int32 i = 0; i < count; ++i) {
        bigtime_t& time = info->cpu_infos[i].active_time;
        if (time == kMissingTime) {
            time = fReported[i];
            fSeen[i] = false;
            continue;
        }
        if (fFirst) {
            fReported[i] = time;
            fSeen[i] = true;
            continue;
        }
        const bigtime_t steady = SaturatingSum(time, fShift[i]);
        if (!fSeen[i] || steady < fReported[i]) {
            // Back, or counting from less than before: this span is empty.
            fShift[i] = fReported[i] - time;
        } else {
            fReported[i] = steady;
        }
        fSeen[i] = true;
        time = fReported[i];
    }
    fFirst = false;
}

int32 ParseCpuRangeCount(const char* text, size_t length) {
    // The number parser stops at a character other than a digit.
    const std::string list = std::string(text, length) + '\n';
    const char* p = list.c_str();
    const char* const end = p + list.size();
    uint64 highest = 0;
    bool any = false;
    while (*p != '\n') {
        uint64 first, last;
        p = ParseUnsigned(p, end, &first);
        if (p == nullptr)
            return 0;
        last = first;
        if (*p == '-') {
            p = ParseUnsigned(p + 1, end, &last);
            if (p == nullptr || last < first)
                return 0;
        }
        highest = std::max(highest, last);
        any = true;
        if (*p == ',')
            ++p;
        else if (*p != '\n')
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
    int fd = fFd.Get();
    if (status == B_OK) {
        status = ParseProcStatPieces(ReadProcStat, &fd, fBuffer, kBufferSize, fPresentCount,
                                     fTicksPerSecond, info);
    } else {
        ParseProcStat(fBuffer, 0, fPresentCount, fTicksPerSecond, info);
    }
    fSteady.Apply(info);
    return status;
}

} // namespace BPrivate
