// What start-up pays for the application's attributes: reading them from
// the executable, and the single-launch check of a first copy.

#include <AppFileInfo.h>

#include "appinfo/SingleLaunch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

void BM_ReadOwnAttributes(benchmark::State& state) {
    uint32 flags = 0xff;
    for (auto _ : state) {
        BAppFileInfo info;
        benchmark::DoNotOptimize(info.SetToRunningApp());
        info.GetAppFlags(&flags);
    }
    if (flags != B_SINGLE_LAUNCH)
        state.SkipWithError("the attributes did not read back");
}
BENCHMARK(BM_ReadOwnAttributes);

// Lock, listen, and tear down again, in a runtime directory of its own.
void BM_FirstCopyCheck(benchmark::State& state) {
    char pattern[] = "/tmp/appinfo-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    bool listened = true;
    for (auto _ : state) {
        BPrivate::SingleLaunch launch;
        benchmark::DoNotOptimize(launch.Start(B_SINGLE_LAUNCH, nullptr));
        listened = listened && launch.ListenFd() >= 0;
    }
    std::filesystem::remove_all(pattern);
    if (!listened)
        state.SkipWithError("a first copy did not listen");
}
BENCHMARK(BM_FirstCopyCheck);

} // namespace

BENCHMARK_MAIN();
