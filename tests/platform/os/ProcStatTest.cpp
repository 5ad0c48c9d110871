/*
 * Tests two parsers: ParseProcStat, which turns text in the form of /proc/stat into busy
 * microseconds per processor, and ParseCpuRangeCount, which turns a list of processor indexes into
 * a count. Tables pair each text with its expected result, and loops run them with the case shown
 * in any failure. Ticks become time as ticks * 1000000 / ticksPerSecond, rounded down.
 */
#include "kernel/ProcStat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

using BPrivate::ParseCpuRangeCount;
using BPrivate::ParseProcStat;

// Negative, so a slot that was never written differs from one set to zero.
constexpr bigtime_t kCanary = -7777;

struct ParseCase {
    const char* name;
    const char* text;
    // Least number of processors to report: with 4 and lines for cpu0 and cpu1 alone, two zero
    // entries follow.
    int32 minimumCount;
    int64 ticksPerSecond;
    status_t status;
    std::vector<bigtime_t> times; // one per processor; their number is cpu_count
};

// In the first case cpu0 is busy for 100 + 2 + 30 + 3 + 4 + 5 = 144 ticks, or 1440000 microseconds
// at 100 a second; the fields 1000 and 50 are idle and iowait, and the last two are guest time
// already within the first two. At 300 ticks a second, one tick gives 3333. A usable line needs
// four fields. An unusable one reads as zero if a later line or the minimum count covers its
// index. 18446744073709551626 is 2^64 + 10, so wrapping around would show up as 10 ticks.
const ParseCase kParseCases[] = {
    {"busy is all but idle and iowait, guest not added twice",
     "cpu  244 4 60 2000 100 6 8 10 14 2\n"
     "cpu0 100 2 30 1000 50 3 4 5 7 1\n"
     "cpu1 144 2 30 1000 50 3 4 5 7 1\n"
     "intr 123456 1 2 3 4 5 6\n"
     "ctxt 999\n",
     0,
     100,
     B_OK,
     {1440000, 1880000}},
    {"ticks converted at the kernel's rate",
     "cpu0 3 0 0 9 0 0 0\ncpu1 1 0 0 9 0 0 0\n",
     0,
     300,
     B_OK,
     {10000, 3333}},
    {"an older kernel's seven fields",
     "cpu  5 5 5 5 5 5 5\ncpu0 1 2 3 400 500 6 7\n",
     0,
     100,
     B_OK,
     {190000}},
    {"fields a newer kernel appends are not busy",
     "cpu0 1 0 0 0 0 0 0 0 0 0 50 60\n",
     0,
     100,
     B_OK,
     {10000}},
    {"an offline processor keeps its index",
     "cpu  2 0 0 0\ncpu0 1 0 0 0 0 0 0 0 0 0\ncpu2 2 0 0 0 0 0 0 0 0 0\nintr 0\n",
     0,
     100,
     B_OK,
     {10000, 0, 20000}},
    {"present processors past the last line count, as zero",
     "cpu0 1 0 0 0 0 0 0 0 0 0\ncpu1 2 0 0 0 0 0 0 0 0 0\n",
     4,
     100,
     B_OK,
     {10000, 20000, 0, 0}},
    {"a line cut short or with junk reads as missing",
     "cpu0 1 0 0 0 0 0 0\ncpu1 12x 0 0 0 0 0 0\ncpu2 3 0\ncpu3 4 0 0 0 0 0 0\n",
     0,
     100,
     B_OK,
     {10000, 0, 0, 40000}},
    {"numbers of every length read whole, at a microsecond a tick",
     "cpu0 1 12345678 123456789 0\n"
     "cpu1 12345678901234567 0 0 0\n"
     "cpu2 1234567890123456789 0 0 0\n"
     "cpu3 9 0 0 1234567812345678 12345678123456789 0 0 0 0 0\n",
     0,
     1000000,
     B_OK,
     {135802468, 12345678901234567, 1234567890123456789, 9}},
    {"leading zeros do not make a number too large",
     "cpu0 000000000000000000000000042 0 0 0\n",
     0,
     100,
     B_OK,
     {420000}},
    {"a byte that is no digit ends a line's use, wherever it stands",
     "cpu0 1234567x 0 0 0\ncpu1 12345678x 0 0 0\ncpu2 1\xff"
     "345678 0 0 0\ncpu3 12:45678 0 0 0\n"
     "cpu4 5 0 0 0\n",
     0,
     100,
     B_OK,
     {0, 0, 0, 0, 50000}},
    {"twenty digits past 64 bits do not wrap around",
     "cpu0 18446744073709551626 0 0 0\ncpu1 1 0 0 0\n",
     0,
     100,
     B_OK,
     {0, 10000}},
    {"a number too large for 64 bits makes the line missing",
     "cpu0 1 0 0 0\ncpu1 18446744073709551616 0 0 0\n",
     2,
     100,
     B_OK,
     {10000, 0}},
    {"a sum past 64 bits saturates",
     "cpu0 18446744073709551615 18446744073709551615 0 0\n",
     0,
     100,
     B_OK,
     {INT64_MAX}},
    {"an index past the record is skipped",
     "cpu0 1 0 0 0\ncpu1024 5 0 0 0\n",
     0,
     100,
     B_OK,
     {10000}},
    {"processor lines after the first block are not read",
     "cpu0 1 0 0 0\nintr 5\ncpu1 2 0 0 0\n",
     0,
     100,
     B_OK,
     {10000}},
    {"the last line needs no newline", "cpu0 1 0 0 0\ncpu1 7 0 0 0", 0, 100, B_OK, {10000, 70000}},
    {"no processor line at all", "intr 1 2 3\n", 2, 100, B_BAD_DATA, {0, 0}},
    {"an empty text", "", 0, 100, B_BAD_DATA, {}},
};

TEST(ProcStatParse, BusyTimesFromProcessorLines) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        // Being static, the record carries values over from the case before, so the count and
        // every slot are reset to values that no case expects.
        static system_info info;
        info.cpu_count = -1;
        for (cpu_info& cpu : info.cpu_infos)
            cpu.active_time = kCanary;

        EXPECT_EQ(
            ParseProcStat(c.text, std::strlen(c.text), c.minimumCount, c.ticksPerSecond, &info),
            c.status);
        // Checked even when parsing fails: text with no processor line and a minimum of 2 must
        // still give two zero entries.
        ASSERT_EQ(info.cpu_count, static_cast<int32>(c.times.size()));
        // A case must list fewer times than the record has slots, because the check after the loop
        // reads the slot just past them.
        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_EQ(info.cpu_infos[i].active_time, c.times[i]) << "processor " << i;
        // Nothing is written past the processors reported.
        EXPECT_EQ(info.cpu_infos[c.times.size()].active_time, kCanary);
    }
}

TEST(ProcStatParse, ReadsOnlyTheLengthGiven) {
    // The length ends the text inside cpu1's first number; read past it, the
    // line would give 25 ticks over four fields.
    const char text[] = "cpu0 1 0 0 0\ncpu1 25 0 0 0\n";
    static system_info info;
    // Cut here, cpu1 has one field of the four it needs, so it adds no entry and the count stays
    // at 1.
    const size_t length = std::strlen("cpu0 1 0 0 0\ncpu1 2");
    EXPECT_EQ(ParseProcStat(text, length, 0, 100, &info), B_OK);
    EXPECT_EQ(info.cpu_count, 1);
    EXPECT_EQ(info.cpu_infos[0].active_time, 10000);
}

TEST(ProcStatParse, HandlesAThousandProcessors) {
    std::string text = "cpu  0 0 0 0\n";
    // Processor i gets i ticks, so the value in the last slot also proves its index. This fills
    // the record completely, leaving no slot for a canary.
    for (int i = 0; i < B_MAX_CPU_COUNT; ++i)
        text += "cpu" + std::to_string(i) + " " + std::to_string(i) + " 0 0 0 0 0 0 0 0 0\n";
    static system_info info;
    ASSERT_EQ(ParseProcStat(text.data(), text.size(), 0, 100, &info), B_OK);
    ASSERT_EQ(info.cpu_count, B_MAX_CPU_COUNT);
    EXPECT_EQ(info.cpu_infos[B_MAX_CPU_COUNT - 1].active_time,
              static_cast<bigtime_t>(B_MAX_CPU_COUNT - 1) * 10000);
}

struct RangeCase {
    const char* text;
    int32 count;
};

TEST(CpuRangeCount, CountsUpToTheHighestIndex) {
    // The count is the highest index plus one, gaps included: "0,2" gives 3 and "0-3,8-11" gives
    // 12. It stops at 1024, and a malformed list gives 0 even when it starts well, as "0-3 junk"
    // does.
    const RangeCase cases[] = {
        {"0-14\n", 15},     {"0\n", 1},  {"0-3,8-11\n", 12}, {"0,2\n", 3},
        {"0-5000\n", 1024}, {"", 0},     {"\n", 0},          {"abc\n", 0},
        {"3-1\n", 0},       {"0-\n", 0}, {"0-3 junk\n", 0},  {"0-1", 2},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(ParseCpuRangeCount(c.text, std::strlen(c.text)), c.count);
    }
}

} // namespace
