// The cost of the monitor's work: an ordinary tick (every bar updated and
// presented), a fifth tick (the same, plus the sensor read and the three
// readouts, which paint only when a text changed: with the same report, and
// with a fan that changes every second), each for 2 and for 64 processors,
// the three readouts painted once with a changed fan, and one full redraw of
// the whole monitor. Offscreen, on a test clock, with a fake sensor device and a
// generated processor trace.
#include "ReportDevice.h"
#include "ReportText.h"

#include <Mlm78.h>
#include <TProgressBar.h>
#include <TVaxenView.h>

#include <Window.h>
#include <testing/Offscreen.h>
#include <testing/TestSystem.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr BRect kFrame(0, 0, 214, 46);
constexpr bigtime_t kTick = 200000;

// A trace that never repeats: processor i is busy for a share of each tick
// that cycles through a fixed pattern, different for every processor.
struct Trace {
    int32 cpus;
    int64 calls = 0;
};

status_t Sample(system_info* info, void* cookie) {
    Trace* trace = static_cast<Trace*>(cookie);
    const int64 call = trace->calls++;
    info->cpu_count = trace->cpus;
    for (int32 i = 0; i < trace->cpus; i++) {
        const int64 share = (call * 7 + i * 13) % 20;
        info->cpu_infos[i].active_time = call * kTick / 2 + share * kTick / 40;
    }
    return B_OK;
}

class BenchView : public TVaxenView {
public:
    using TVaxenView::TVaxenView;
    // Puts the next tick where the test wants it in the cycle of five.
    void SetTicksSinceRefresh(int32 ticks) { tickCount = ticks; }
    int32 TicksSinceRefresh() const { return tickCount; }
    // The readouts as Draw runs them, each painted in full.
    void PaintReadouts() {
        DrawTemps();
        DrawFans();
        DrawVolts();
    }
    Mlm78& Sensor() { return *sensor; }
};

// The typical report and the same with the first fan at 4821 rpm.
const std::string kReports[2] = {TypicalReport(),
                                 ReportText({"125", "125", "125", "187", "200", "37", "45", "125",
                                             "282", "30", "40", "50", "140", "225", "255"})};

class Monitor {
public:
    explicit Monitor(int32 cpus) : fTrace{cpus} {
        BPrivate::Testing::UseOffscreenDisplay(800, 600);
        BPrivate::Testing::SetTestClock(1000000);
        BPrivate::Testing::SetCpuSampler(&Sample, &fTrace);
        fWindow = new BWindow(kFrame, "bench", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        view = new BenchView(kFrame);
        fWindow->AddChild(view);
        BPrivate::Testing::Redraw(fWindow);
    }
    ~Monitor() {
        fWindow->Lock();
        fWindow->Quit();
    }

    void Tick(int32 ticksSinceRefresh) {
        BPrivate::Testing::AdvanceTestClock(kTick);
        view->SetTicksSinceRefresh(ticksSinceRefresh);
        BPrivate::Testing::Pulse(fWindow);
    }
    void Redraw() { BPrivate::Testing::Redraw(fWindow); }
    // The next sensor read serves the typical report or the one whose fan
    // differs; both are as long, so the device's copy allocates nothing.
    void ServeReport(int32 which) { fDevice.SetReport(kReports[which]); }
    void PaintReadouts() {
        fWindow->Lock();
        view->PaintReadouts();
        fWindow->Unlock();
    }

    BenchView* view;
    int64 Samples() const { return fTrace.calls; }

private:
    BPrivate::Testing::TestSystemScope fScope;
    ReportDevice fDevice{TypicalReport()};
    Trace fTrace;
    BWindow* fWindow;
};

// range(0): processors; range(1): ticks since the last refresh before the
// timed one, 0 for an ordinary tick and 4 for a fifth; range(2): 1 when the
// fan changes at every refresh.
void BM_Tick(benchmark::State& state) {
    const int32 cpus = int32(state.range(0));
    const int32 ticksBefore = int32(state.range(1));
    const bool fanChanges = state.range(2) != 0;
    Monitor monitor(cpus);
    int32 report = 0;
    for (auto _ : state) {
        if (fanChanges) {
            state.PauseTiming();
            report = 1 - report;
            monitor.ServeReport(report);
            state.ResumeTiming();
        }
        monitor.Tick(ticksBefore);
    }
    benchmark::DoNotOptimize(monitor.view->TicksSinceRefresh());
    if (monitor.view->TicksSinceRefresh() != (ticksBefore + 1) % 5)
        state.SkipWithError("the tick was not the one asked for");
    const char* kind = ticksBefore != 4 ? "ordinary tick: bars only"
                       : fanChanges     ? "fifth tick: bars, sensor read, the fan's readout"
                                        : "fifth tick: bars, sensor read, readouts unchanged";
    state.SetLabel(std::string(kind) + ", " + std::to_string(cpus) + " processors");
}

// The three readouts painted, one fan's text changed each time, not
// presented: the clear and the texts of all three.
void BM_PaintReadouts(benchmark::State& state) {
    Monitor monitor(2);
    int32 fan = 0;
    for (auto _ : state) {
        fan = 1 - fan;
        monitor.view->Sensor().fans[0] = fan == 0 ? 5000 : 4821;
        monitor.PaintReadouts();
    }
    state.SetLabel("the three readouts painted, a fan changed");
}

void BM_FullRedraw(benchmark::State& state) {
    Monitor monitor(int32(state.range(0)));
    for (auto _ : state)
        monitor.Redraw();
    state.SetLabel("full redraw: clear, Draw and the bars' Draw, presented, " +
                   std::to_string(state.range(0)) + " processors");
}

BENCHMARK(BM_Tick)
    ->Args({2, 0, 0})
    ->Args({64, 0, 0})
    ->Args({2, 4, 0})
    ->Args({64, 4, 0})
    ->Args({2, 4, 1})
    ->Args({64, 4, 1});
BENCHMARK(BM_PaintReadouts);
BENCHMARK(BM_FullRedraw)->Arg(2);

} // namespace

BENCHMARK_MAIN();
