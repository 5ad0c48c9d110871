#ifndef _TESTING_TEST_SYSTEM_H
#define _TESTING_TEST_SYSTEM_H

#include <OS.h>

#include <vector>

// Lets tests put a clock and processor data of their own choosing in place of
// the kernel's. The replacements hold for the whole process until restored.
namespace BPrivate::Testing {

// From now on system_time() returns the test clock, starting at now.
void SetTestClock(bigtime_t now);
// Moves the test clock on; it must be in place.
void AdvanceTestClock(bigtime_t delta);
// system_time() reads the kernel's clock again.
void UseRealClock();

// Fills the record for one get_system_info call, in the caller's thread. It
// must not change the test sources itself.
typedef status_t (*CpuSampler)(system_info* info, void* cookie);
void SetCpuSampler(CpuSampler sampler, void* cookie);

// A fixed trace: each get_system_info call returns the next sample, whose size
// is the processor count; after the last sample, the last one repeats.
void SetCpuTrace(const std::vector<std::vector<bigtime_t>>& samples);
// How many get_system_info calls the trace has answered.
int32 CpuTraceCalls();

// get_system_info reads the kernel's data again.
void UseRealCpuData();

// Restores the real clock and processor data when it goes out of scope, also
// when a test fails half-way.
class TestSystemScope {
public:
    TestSystemScope() = default;
    ~TestSystemScope();
    TestSystemScope(const TestSystemScope&) = delete;
    TestSystemScope& operator=(const TestSystemScope&) = delete;
};

} // namespace BPrivate::Testing

#endif // _TESTING_TEST_SYSTEM_H
