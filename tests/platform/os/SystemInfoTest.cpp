#include "AllocationCounter.h"
#include "kernel/ProcStat.h"

#include <OS.h>
#include <testing/TestSystem.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

using BPrivate::Testing::CpuTraceCalls;
using BPrivate::Testing::SetCpuSampler;
using BPrivate::Testing::SetCpuTrace;
using BPrivate::Testing::TestSystemScope;

// Gives 0 when the list cannot be read or parsed, and the caller then skips its comparison.
int32 PresentProcessors() {
    const int fd = open("/sys/devices/system/cpu/present", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[256];
    const ssize_t length = read(fd, text, sizeof(text));
    close(fd);
    return length > 0 ? BPrivate::ParseCpuRangeCount(text, static_cast<size_t>(length)) : 0;
}

// How many of this process's descriptors are open on the given path.
int DescriptorsOn(const char* path) {
    int count = 0;
    DIR* directory = opendir("/proc/self/fd");
    // -1 cannot equal the expected count, so a failed look fails the test.
    if (directory == nullptr)
        return -1;
    while (dirent* entry = readdir(directory)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[PATH_MAX];
        // readlink adds no terminator, hence the string built from the length. It fails on the "."
        // and ".." entries, which are thus passed over.
        const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
        if (length > 0 && std::string(target, static_cast<size_t>(length)) == path)
            ++count;
    }
    closedir(directory);
    return count;
}

bigtime_t TotalBusy(const system_info& info) {
    bigtime_t total = 0;
    for (int32 i = 0; i < info.cpu_count; ++i)
        total += info.cpu_infos[i].active_time;
    return total;
}

TEST(SystemInfo, ReportsEveryPresentProcessor) {
    system_info info;
    ASSERT_EQ(get_system_info(&info), B_OK);
    EXPECT_GE(info.cpu_count, 1);
    // A lower bound only, since offline processors are reported as well.
    EXPECT_GE(info.cpu_count, sysconf(_SC_NPROCESSORS_ONLN));
    if (const int32 present = PresentProcessors(); present > 0) {
        EXPECT_GE(info.cpu_count, present);
    }
    EXPECT_LE(info.cpu_count, B_MAX_CPU_COUNT);
}

TEST(SystemInfo, BusyTimeNeverGoesBackAndCountsASpinningThread) {
    system_info before;
    ASSERT_EQ(get_system_info(&before), B_OK);
    // Busy for 300 ms: at least 200 ms of it must show, whatever the tick rate.
    const bigtime_t spinUntil = system_time() + 300000;
    while (system_time() < spinUntil) {
    }
    system_info after;
    ASSERT_EQ(get_system_info(&after), B_OK);
    // The loop below compares by index, which needs the same processors in both records.
    ASSERT_EQ(after.cpu_count, before.cpu_count);
    for (int32 i = 0; i < after.cpu_count; ++i) {
        EXPECT_GE(after.cpu_infos[i].active_time, before.cpu_infos[i].active_time)
            << "processor " << i;
    }
    // The sum covers all processors because the thread may move between them. Other work only adds
    // to it, so there is no upper limit.
    EXPECT_GE(TotalBusy(after) - TotalBusy(before), 200000);
}

TEST(SystemInfo, AllocatesNothingAndKeepsOneDescriptor) {
    system_info info;
    // This call comes before the counter is read, so any one-time set-up stays out of the
    // comparison.
    ASSERT_EQ(get_system_info(&info), B_OK);
    const size_t allocations = AllocationCounter::Count();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(get_system_info(&info), B_OK);
    EXPECT_EQ(AllocationCounter::Count() - allocations, 0u);
    // DescriptorsOn builds strings, which allocate, so it must run after the allocation check.
    EXPECT_EQ(DescriptorsOn("/proc/stat"), 1);
}

TEST(SystemInfo, RefusesANullRecord) {
    EXPECT_EQ(get_system_info(nullptr), B_BAD_VALUE);
}

TEST(SystemInfo, ATraceAnswersInTurnThenRepeatsItsLastSample) {
    TestSystemScope scope;
    SetCpuTrace({{10, 20}, {30, 40, 50}});
    system_info info;
    // Two samples serve three calls: the third gets the second sample again, so the counts run 2,
    // 3, 3 and the first times 10, 30, 30.
    const int32 expectedCounts[] = {2, 3, 3};
    const bigtime_t expectedFirst[] = {10, 30, 30};
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        ASSERT_EQ(get_system_info(&info), B_OK);
        EXPECT_EQ(info.cpu_count, expectedCounts[call]);
        EXPECT_EQ(info.cpu_infos[0].active_time, expectedFirst[call]);
    }
    EXPECT_EQ(info.cpu_infos[2].active_time, 50);
    EXPECT_EQ(CpuTraceCalls(), 3);
}

TEST(SystemInfo, ASamplerGetsItsCookieAndItsStatusIsReturned) {
    TestSystemScope scope;
    struct State {
        int calls = 0;
    } state;
    SetCpuSampler(
        [](system_info* info, void* cookie) -> status_t {
            auto* state = static_cast<State*>(cookie);
            info->cpu_count = 1;
            info->cpu_infos[0].active_time = ++state->calls * 1000;
            // The second call fails after filling the record; the checks below expect both the
            // error and the 2000 written before it.
            return state->calls == 2 ? B_IO_ERROR : B_OK;
        },
        &state);
    system_info info;
    EXPECT_EQ(get_system_info(&info), B_OK);
    EXPECT_EQ(info.cpu_infos[0].active_time, 1000);
    EXPECT_EQ(get_system_info(&info), B_IO_ERROR);
    EXPECT_EQ(info.cpu_infos[0].active_time, 2000);
}

TEST(SystemInfo, TheScopeRestoresTheKernelsData) {
    system_info real;
    ASSERT_EQ(get_system_info(&real), B_OK);
    {
        TestSystemScope scope;
        // Should the trace outlive the scope, processor 0 would show 1 microsecond at the end,
        // less than the real time read first.
        SetCpuTrace({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}});
        system_info traced;
        ASSERT_EQ(get_system_info(&traced), B_OK);
        ASSERT_EQ(traced.cpu_count, 17);
    }
    system_info again;
    ASSERT_EQ(get_system_info(&again), B_OK);
    EXPECT_EQ(again.cpu_count, real.cpu_count);
    EXPECT_GE(again.cpu_infos[0].active_time, real.cpu_infos[0].active_time);
}

} // namespace
