// The cost of one Mlm78::Update from the report-file and simulated sources,
// of one report built from libsensors, and of opening the device there. On a
// machine without a monitor chip the libsensors cases read a fake
// hardware-monitor tree on tmpfs (their label says so), which leaves out the
// chip's own bus time.

#include "../../tests/driver/lm78/FakeHwmon.h"
#include "../../tests/driver/lm78/TempFolder.h"
#include "../../tests/sensor/ReportText.h"

#include <File.h>
#include <Mlm78.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>

namespace {

std::string sSensorsLabel = "this machine's chip";
std::string sReportFile;

void UpdateFrom(benchmark::State& state, const std::string& source) {
    setenv("LM78_SOURCE", source.c_str(), 1);
    Mlm78 reader;
    if (reader.InitCheck() != B_OK) {
        state.SkipWithError("the device does not open");
        return;
    }
    for (auto _ : state) {
        reader.Update();
        benchmark::DoNotOptimize(reader.volts);
        benchmark::ClobberMemory();
    }
    if (reader.fans[2] != -1)
        state.SkipWithError("the readings are wrong");
    state.SetLabel(source.rfind("file:", 0) == 0 ? "file" : source);
}

void BM_UpdateFromReportFile(benchmark::State& state) {
    UpdateFrom(state, "file:" + sReportFile);
}
BENCHMARK(BM_UpdateFromReportFile);

void BM_UpdateFromSimulatedChip(benchmark::State& state) {
    UpdateFrom(state, "simulated");
}
BENCHMARK(BM_UpdateFromSimulatedChip);

void BM_ReportFromLibsensors(benchmark::State& state) {
    setenv("LM78_SOURCE", "auto", 1);
    BFile device("/dev/misc/lm78", B_READ_ONLY);
    if (device.InitCheck() != B_OK) {
        state.SkipWithError("libsensors finds no chip");
        return;
    }
    char report[4096];
    ssize_t length = 0;
    for (auto _ : state) {
        length = device.Read(report, sizeof(report));
        benchmark::DoNotOptimize(report);
    }
    if (length <= 0 ||
        std::string(report, static_cast<size_t>(length)).find("FAN2: ") == std::string::npos)
        state.SkipWithError("the report is incomplete");
    state.SetLabel(sSensorsLabel);
}
BENCHMARK(BM_ReportFromLibsensors);

// What the start-up pays to open the device when libsensors serves it: the
// device table asks whether there is a chip, then the open chooses the inputs.
void BM_OpenThroughLibsensors(benchmark::State& state) {
    setenv("LM78_SOURCE", "auto", 1);
    for (auto _ : state) {
        BFile device("/dev/misc/lm78", B_READ_ONLY);
        if (device.InitCheck() != B_OK) {
            state.SkipWithError("libsensors finds no chip");
            return;
        }
    }
    state.SetLabel(sSensorsLabel);
}
BENCHMARK(BM_OpenThroughLibsensors);

bool HasHwmonChips() {
    DIR* dir = opendir("/sys/class/hwmon");
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(dir))
        found = found || entry->d_name[0] != '.';
    closedir(dir);
    return found;
}

} // namespace

int main(int argc, char** argv) {
    // The namespace must be entered while the process has one thread.
    if (!HasHwmonChips()) {
        std::string refused = EnterFakeSysClass();
        if (refused.empty()) {
            AddBoard();
            setenv("LM78_SENSORS_CONFIG", "/dev/null", 1);
            sSensorsLabel = "fake hwmon tree on tmpfs";
        } else {
            fprintf(stderr, "no hwmon chip and no fake tree (%s)\n", refused.c_str());
        }
    }
    TempFolder folder;
    setenv("XDG_RUNTIME_DIR", folder.MakeFolder("runtime", 0700).c_str(), 1);
    sReportFile = folder.Write("report", TypicalReport());

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
