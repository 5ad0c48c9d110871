/*
 * Puts a settable clock and a replaceable CPU sampler in place of the system's. The first setter
 * installs two sources that stay installed; each has a flag, and while that is off it returns
 * false to decline. The clock works on atomics alone, while the sampler and the trace share
 * sCpuLock.
 */
#include <testing/TestSystem.h>

#include "kernel/SystemSources.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace BPrivate::Testing {

namespace {

std::atomic<bool> sClockActive{false};
std::atomic<bigtime_t> sClockNow{0};

// The flag keeps the real path free of the lock; the lock keeps a sampler
// from being swapped while another thread runs it.
std::atomic<bool> sCpuActive{false};
std::mutex sCpuLock;
CpuSampler sSampler = nullptr;
void* sSamplerCookie = nullptr;

std::vector<std::vector<bigtime_t>> sTrace;
size_t sTraceNext = 0;
int32 sTraceCalls = 0;

// Runs with sCpuLock held.
status_t TraceSampler(system_info* info, void*) {
    ++sTraceCalls;
    if (sTrace.empty()) {
        info->cpu_count = 0;
        return B_NO_INIT;
    }
    // The last sample repeats once the trace runs out: with three samples, four calls read indices
    // 0, 1, 2 and 2.
    const std::vector<bigtime_t>& sample = sTrace[sTraceNext];
    if (sTraceNext + 1 < sTrace.size())
        ++sTraceNext;
    const size_t count = std::min<size_t>(sample.size(), B_MAX_CPU_COUNT);
    info->cpu_count = static_cast<int32>(count);
    for (size_t i = 0; i < count; ++i)
        info->cpu_infos[i].active_time = sample[i];
    return B_OK;
}

bool TestClockNow(bigtime_t* now) {
    if (!sClockActive.load(std::memory_order_acquire))
        return false;
    *now = sClockNow.load(std::memory_order_acquire);
    return true;
}

bool TestCpuSample(system_info* info, status_t* status) {
    if (!sCpuActive.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(sCpuLock);
    // The sampler may have been removed between the flag test and the lock. It runs with the lock
    // held, so it must not call SetCpuSampler, SetCpuTrace or CpuTraceCalls; in return, a replaced
    // sampler is no longer running once its replacement is set.
    if (sSampler == nullptr)
        return false;
    *status = sSampler(info, sSamplerCookie);
    return true;
}

// The platform asks these from the first replacement on.
void InstallSources() {
    SetSystemSources(TestClockNow, TestCpuSample);
}

} // namespace

void SetTestClock(bigtime_t now) {
    InstallSources();
    // The time is stored before the flag, so a reader that sees the clock active also sees this
    // time or a later one.
    sClockNow.store(now, std::memory_order_release);
    sClockActive.store(true, std::memory_order_release);
}

void AdvanceTestClock(bigtime_t delta) {
    // Moves the stored time without turning the test clock on.
    sClockNow.fetch_add(delta, std::memory_order_acq_rel);
}

void UseRealClock() {
    sClockActive.store(false, std::memory_order_release);
}

void SetCpuSampler(CpuSampler sampler, void* cookie) {
    InstallSources();
    std::lock_guard<std::mutex> lock(sCpuLock);
    sSampler = sampler;
    sSamplerCookie = cookie;
    sCpuActive.store(sampler != nullptr, std::memory_order_release);
}

void SetCpuTrace(const std::vector<std::vector<bigtime_t>>& samples) {
    InstallSources();
    std::lock_guard<std::mutex> lock(sCpuLock);
    sTrace = samples;
    sTraceNext = 0;
    sTraceCalls = 0;
    sSampler = TraceSampler;
    sSamplerCookie = nullptr;
    sCpuActive.store(true, std::memory_order_release);
}

int32 CpuTraceCalls() {
    std::lock_guard<std::mutex> lock(sCpuLock);
    return sTraceCalls;
}

void UseRealCpuData() {
    SetCpuSampler(nullptr, nullptr);
}

TestSystemScope::~TestSystemScope() {
    UseRealClock();
    UseRealCpuData();
}

} // namespace BPrivate::Testing
