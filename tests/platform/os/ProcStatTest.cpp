/*
 * Checks how the text of /proc/stat becomes busy times in microseconds, one for each processor
 * index. The parser is tried on text held in memory, whole and then in pieces through a read
 * callback, against tables of expected times. SteadyBusyTimes is then fed readings by hand, since
 * it carries state from one reading to the next. The last test joins these steps by letting
 * ProcStatReader read a file that is rewritten before each read. The parser may report a time as
 * missing, written M in the tables; after SteadyBusyTimes the tables hold plain times only.
 */
#include "kernel/ProcStat.h"

#include <testing/Isolation.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using BPrivate::ParseCpuRangeCount;
using BPrivate::ParseProcStat;
using BPrivate::ParseProcStatPieces;
using BPrivate::SteadyBusyTimes;

// Filled in before a parse, so that an entry the parser did not write can be told from one it did.
constexpr bigtime_t kCanary = -7777;
constexpr bigtime_t M = BPrivate::kMissingTime;

struct ParseCase {
    const char* name;
    const char* text;
    // The least cpu_count to report. Beyond it, the count ends one past the highest index with a
    // usable line: with 4 here and lines for cpu0 and cpu1, entries 2 and 3 are reported as M.
    int32 minimumCount;
    // Ticks become microseconds as ticks * 1000000 / rate, rounded down: 1 tick at 300 gives 3333.
    int64 ticksPerSecond;
    status_t status;
    std::vector<bigtime_t> times; // one per processor; their number is cpu_count
};

// In the first case cpu0 is busy for 100 + 2 + 30 + 3 + 4 + 5 = 144 ticks, which at 100 a second
// is 1440000 microseconds. Its idle 1000 and iowait 50 are left out, and so are the last two
// fields, as user and nice time already contain guest time. Four fields are enough for a line, two
// are not, and one bad number spoils the whole line rather than its own field.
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
     {10000, M, 20000}},
    {"present processors past the last line count, as missing",
     "cpu0 1 0 0 0 0 0 0 0 0 0\ncpu1 2 0 0 0 0 0 0 0 0 0\n",
     4,
     100,
     B_OK,
     {10000, 20000, M, M}},
    {"a line cut short or with junk reads as missing",
     "cpu0 1 0 0 0 0 0 0\ncpu1 12x 0 0 0 0 0 0\ncpu2 3 0\ncpu3 4 0 0 0 0 0 0\n",
     0,
     100,
     B_OK,
     {10000, M, M, 40000}},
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
     {M, M, M, M, 50000}},
    {"twenty digits past 64 bits do not wrap around",
     "cpu0 18446744073709551626 0 0 0\ncpu1 1 0 0 0\n",
     0,
     100,
     B_OK,
     {M, 10000}},
    {"a number too large for 64 bits makes the line missing",
     "cpu0 1 0 0 0\ncpu1 18446744073709551616 0 0 0\n",
     2,
     100,
     B_OK,
     {10000, M}},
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
    {"no processor line at all", "intr 1 2 3\n", 2, 100, B_BAD_DATA, {M, M}},
    {"an empty text", "", 0, 100, B_BAD_DATA, {}},
};

TEST(ProcStatParse, BusyTimesFromProcessorLines) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        static system_info info;
        // Not a count a parse may give, so even the B_BAD_DATA cases show that it was set: the
        // empty text must make it 0.
        info.cpu_count = -1;
        for (cpu_info& cpu : info.cpu_infos)
            cpu.active_time = kCanary;

        EXPECT_EQ(
            ParseProcStat(c.text, std::strlen(c.text), c.minimumCount, c.ticksPerSecond, &info),
            c.status);
        // Ends the test if the counts differ, as the entries below are looked up by the expected
        // number.
        ASSERT_EQ(info.cpu_count, static_cast<int32>(c.times.size()));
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
    // The cut leaves "cpu1 2", a line with a single field. It cannot be used and nothing follows
    // it, so it does not raise the count to 2 either.
    const size_t length = std::strlen("cpu0 1 0 0 0\ncpu1 2");
    EXPECT_EQ(ParseProcStat(text, length, 0, 100, &info), B_OK);
    EXPECT_EQ(info.cpu_count, 1);
    EXPECT_EQ(info.cpu_infos[0].active_time, 10000);
}

TEST(ProcStatParse, HandlesAThousandProcessors) {
    std::string text = "cpu  0 0 0 0\n";
    // Each processor's ticks equal its index, so the last entry matches only if it was read from
    // its own line: 1023 ticks, or 10230000 microseconds, for the last of 1024.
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
    // One past the highest index, held to B_MAX_CPU_COUNT; 0 for a text that is not a well-formed
    // list.
    int32 count;
};

TEST(CpuRangeCount, CountsUpToTheHighestIndex) {
    // "0,2" counts 3, since index 1 keeps its place though it is absent. Junk after a good range
    // gives 0 for the whole text, not the 4 read up to there.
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

// A text in memory, read as a file is.
struct MemoryText {
    std::string text;
    // Calls so far, including one that finds the end of the text.
    int reads = 0;
};

// Works as pread does: the caller keeps the offset, and 0 means the end. The cookie must point to
// a MemoryText.
ssize_t ReadMemory(void* cookie, char* buffer, size_t size, off_t offset) {
    auto* memory = static_cast<MemoryText*>(cookie);
    memory->reads++;
    // Has to come before the subtraction below, which would wrap to a huge count for an offset
    // past the end.
    if (size_t(offset) >= memory->text.size())
        return 0;
    const size_t count = std::min(size, memory->text.size() - size_t(offset));
    std::memcpy(buffer, memory->text.data() + offset, count);
    return ssize_t(count);
}

// Takes the first cpu_count entries, so comparing the result checks the count and the times at
// once.
std::vector<bigtime_t> Times(const system_info& info) {
    std::vector<bigtime_t> times;
    for (int32 i = 0; i < info.cpu_count; ++i)
        times.push_back(info.cpu_infos[i].active_time);
    return times;
}

// Read piece by piece, a text gives what it gives read whole, whatever the
// buffer's size, except for a line longer than the buffer, which counts as
// missing without hiding the lines after it.
TEST(ProcStatParse, ReadInPiecesALineLongerThanTheBufferIsPassedOver) {
    // 314 bytes, too long for a buffer of 64 but not for one of 4096. The line is missing there as
    // well, because a number of 300 sevens does not fit in 64 bits.
    const std::string longJunk = "cpu1 5 0 0 0 " + std::string(300, '7') + "\n";
    // Its first 64 bytes look like a whole line of 5 ticks; taking them for one would report 50000
    // where M is due.
    const std::string longFields = "cpu1 5 0 0 0" + std::string(300, ' ') + "1\n";
    struct Case {
        const char* name;
        std::string text;
        size_t buffer;
        std::vector<bigtime_t> times;
    };
    // A buffer of 16 holds one line of 13 bytes but not two, so lines are split across reads. In
    // the case of the exact size, 5 + 58 + 1 bytes make 64, and the line after it must still be
    // found.
    const Case cases[] = {
        {"lines that fit",
         "cpu  3 0 0 0\ncpu0 1 0 0 0\ncpu1 2 0 0 0\nintr 1\n",
         16,
         {10000, 20000}},
        {"a last line without a newline", "cpu0 1 0 0 0\ncpu1 2 0 0 0", 16, {10000, 20000}},
        {"a number too long for the buffer",
         longJunk + "cpu2 3 0 0 0\ncpu3 4 0 0 0\n",
         64,
         {M, M, 30000, 40000}},
        {"spaces too many for the buffer",
         "cpu0 1 0 0 0\n" + longFields + "cpu2 3 0 0 0\n",
         64,
         {10000, M, 30000}},
        {"the long line first, of exactly the buffer's size",
         "cpu0 " + std::string(58, '1') + "\ncpu1 2 0 0 0\n",
         64,
         {M, 20000}},
        {"a long line in a buffer that holds it", longJunk + "cpu2 3 0 0 0\n", 4096, {M, M, 30000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryText memory{c.text};
        std::vector<char> buffer(c.buffer);
        // Keeps the times of the case before, so an expected M shows that the parser writes
        // missing entries itself: entry 0 holds 10000 when the third case starts.
        static system_info info;
        EXPECT_EQ(
            ParseProcStatPieces(ReadMemory, &memory, buffer.data(), buffer.size(), 0, 100, &info),
            B_OK);
        EXPECT_EQ(Times(info), c.times);
    }
}

TEST(ProcStatParse, ReadInPiecesStopsWhereTheProcessorLinesEnd) {
    // The long interrupt line and what follows are never read.
    MemoryText memory{"cpu0 1 0 0 0\nintr " + std::string(100000, '1') + "\n"};
    // The first read brings the 13 bytes of cpu0's line and 51 of the next, enough to see that the
    // processor lines are over.
    std::vector<char> buffer(64);
    static system_info info;
    ASSERT_EQ(ParseProcStatPieces(ReadMemory, &memory, buffer.data(), buffer.size(), 0, 100, &info),
              B_OK);
    EXPECT_EQ(memory.reads, 1);
    EXPECT_EQ(Times(info), std::vector<bigtime_t>{10000});
}

// A processor that leaves keeps its time; one that returns, or whose count
// goes back, goes on from where it stood: no span between two readings counts
// its busy time since boot, nor a negative one.
TEST(SteadyBusyTimes, NoProcessorJumpsWhenItLeavesReturnsOrCountsBack) {
    struct Case {
        const char* name;
        std::vector<std::vector<bigtime_t>> readings; // the kernel's
        std::vector<std::vector<bigtime_t>> steady;   // what is reported
    };
    // A processor that returns or counts back only sets a new base in that reading; the next one
    // adds the difference. Offline at 500 and back at 900, it stays at 500, then 950 adds 50 and
    // gives 550. One first seen after the first reading starts from 0 in the same way. In the last
    // case 10 becomes the base, and adding INT64_MAX - 10 to INT64_MAX - 5 would overflow, so the
    // sum is held at INT64_MAX.
    const Case cases[] = {
        {"steady counts stand as they are",
         {{100, 200}, {150, 260}, {150, 300}},
         {{100, 200}, {150, 260}, {150, 300}}},
        {"a processor offline for two readings, back with more",
         {{100, 500}, {110, M}, {120, M}, {130, 900}, {140, 950}},
         {{100, 500}, {110, 500}, {120, 500}, {130, 500}, {140, 550}}},
        {"a count that goes back",
         {{100, 500}, {110, 20}, {120, 70}},
         {{100, 500}, {110, 500}, {120, 550}}},
        {"missing from the first reading, then there",
         {{100, M}, {110, 7000}, {120, 7010}},
         {{100, 0}, {110, 0}, {120, 10}}},
        {"a processor the count gains later",
         {{100}, {110, 4000}, {120, 4025}},
         {{100}, {110, 0}, {120, 25}}},
        {"a saturated count stays saturated",
         {{INT64_MAX - 5}, {M}, {10}, {INT64_MAX}},
         {{INT64_MAX - 5}, {INT64_MAX - 5}, {INT64_MAX - 5}, {INT64_MAX}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Remembers earlier readings, so each case needs its own.
        auto steady = std::make_unique<SteadyBusyTimes>();
        for (size_t r = 0; r < c.readings.size(); ++r) {
            SCOPED_TRACE(testing::Message() << "reading " << r);
            static system_info info;
            info.cpu_count = int32(c.readings[r].size());
            for (size_t i = 0; i < c.readings[r].size(); ++i)
                info.cpu_infos[i].active_time = c.readings[r][i];
            // Replaces the kernel's times in info with the steady ones, which is why info is
            // filled again before each call.
            steady->Apply(&info);
            EXPECT_EQ(Times(info), c.steady[r]);
        }
    }
}

// The kernel's file rewritten in place while it is read, as a processor goes
// offline and comes back, a line comes short or overlong, and a count goes
// back: a fake /proc/stat in a private mount namespace.
TEST(ProcStatReader, ReadsTheKernelsFileAsItChanges) {
    // mkdtemp writes the real name over the X's, so this must be an array that can be changed.
    char folder[] = "/tmp/sorvane-procstat-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string stat = std::string(folder) + "/stat";
    const std::string present = std::string(folder) + "/present";
    const auto write = [](const std::string& path, const std::string& text) {
        // O_TRUNC keeps the same file. A bind mount follows the file and not its name, so a new
        // file renamed into place would not show through the mount.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written =
            fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0)
            close(fd);
        return written;
    };
    ASSERT_TRUE(write(present, "0-3\n"));
    // A file must exist before it can be bound over another.
    ASSERT_TRUE(write(stat, ""));
    const std::string tail = "intr 12345 " + std::string(20000, '1') + "\nctxt 99\n";
    // Its fifth field does not fit in 64 bits, so the line is missing even to a buffer that could
    // hold it.
    const std::string overlong = "cpu1 150 0 0 0 " + std::string(300 * 1024, '5') + "\n";
    struct Step {
        const char* name;
        std::string text;
        std::vector<bigtime_t> times; // microseconds at 100 ticks a second
    };
    // Times go on from the step before. cpu1 stands at 1000000 while it is offline and when it
    // returns with 500 ticks; the move to 510 then adds 10 ticks, giving 1100000, and the overlong
    // line leaves it there. cpu3 falls from 110 ticks to 3, keeps 1100000, and gains 100000 in
    // each of the last two steps.
    const Step steps[] = {
        {"all four",
         "cpu  0 0 0 0\ncpu0 100 0 0 0\ncpu1 100 0 0 0\ncpu2 100 0 0 0\ncpu3 100 0 0 0\n",
         {1000000, 1000000, 1000000, 1000000}},
        {"cpu1 offline, cpu2 cut short",
         "cpu0 110 0 0 0\ncpu2 5 0\ncpu3 110 0 0 0\n",
         {1100000, 1000000, 1000000, 1100000}},
        {"cpu1 and cpu2 back, cpu3 counting from less",
         "cpu0 120 0 0 0\ncpu1 500 0 0 0\ncpu2 120 0 0 0\ncpu3 3 0 0 0\n",
         {1200000, 1000000, 1000000, 1100000}},
        {"every processor on",
         "cpu0 130 0 0 0\ncpu1 510 0 0 0\ncpu2 130 0 0 0\ncpu3 13 0 0 0\n",
         {1300000, 1100000, 1100000, 1200000}},
        {"an overlong line, and the lines after it",
         "cpu0 140 0 0 0\n" + overlong + "cpu2 140 0 0 0\ncpu3 23 0 0 0\n",
         {1400000, 1100000, 1200000, 1300000}},
    };
    const auto result = BPrivate::Testing::RunInChild(
        [&] {
            // Must come before the two binds, or they would cover the real files outside the test
            // as well.
            if (std::string refused = BPrivate::Testing::EnterPrivateMounts(); !refused.empty())
                return refused;
            if (std::string refused = BPrivate::Testing::BindFile(stat, "/proc/stat");
                !refused.empty())
                return refused;
            return BPrivate::Testing::BindFile(present, "/sys/devices/system/cpu/present");
        },
        [&]() -> std::string {
            // One reader serves all steps, since the expected times depend on what it reported
            // before.
            auto reader = std::make_unique<BPrivate::ProcStatReader>();
            auto info = std::make_unique<system_info>();
            for (const Step& step : steps) {
                if (!write(stat, step.text + tail))
                    return std::string("cannot rewrite the file");
                if (reader->Read(info.get()) != B_OK)
                    return std::string(step.name) + ": the read failed";
                if (Times(*info) != step.times) {
                    std::string got;
                    for (bigtime_t time : Times(*info))
                        got += " " + std::to_string(time);
                    return std::string(step.name) + ": read" + got;
                }
            }
            return std::string();
        });
    // The folder is cleared before the result is looked at, because skipping leaves the test
    // early; rmdir needs it empty.
    unlink(stat.c_str());
    unlink(present.c_str());
    rmdir(folder);
    SKIP_WHERE_REFUSED(result);
    EXPECT_EQ(result.failure, "");
}

} // namespace
