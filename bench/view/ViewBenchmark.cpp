// The cost of the monitor's work: an ordinary tick (every bar updated and
// presented), a fifth tick (the same, plus the sensor read and the three
// readouts), each for 2 and for 64 processors, and one full redraw of the
// whole monitor. Offscreen, on a test clock, with a fake sensor device and a
// generated processor trace.
#include "ReportDevice.h"
#include "ReportText.h"

#include <TProgressBar.h>
#include <TVaxenView.h>

#include <Window.h>
#include <testing/Offscreen.h>
#include <testing/TestSystem.h>

#include <benchmark/benchmark.h>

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
};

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

    BenchView* view;
    int64 Samples() const { return fTrace.calls; }

private:
    BPrivate::Testing::TestSystemScope fScope;
    ReportDevice fDevice{TypicalReport()};
    Trace fTrace;
    BWindow* fWindow;
};

// range(0): processors; range(1): ticks since the last refresh before the
// timed one, 0 for an ordinary tick and 4 for a fifth.
void BM_Tick(benchmark::State& state) {
    const int32 cpus = int32(state.range(0));
    const int32 ticksBefore = int32(state.range(1));
    Monitor monitor(cpus);
    for (auto _ : state)
        monitor.Tick(ticksBefore);
    benchmark::DoNotOptimize(monitor.view->TicksSinceRefresh());
    if (monitor.view->TicksSinceRefresh() != (ticksBefore + 1) % 5)
        state.SkipWithError("the tick was not the one asked for");
    state.SetLabel(std::string(ticksBefore == 4 ? "fifth tick: bars, sensor read, readouts"
                                                : "ordinary tick: bars only") +
                   ", " + std::to_string(cpus) + " processors");
}

void BM_FullRedraw(benchmark::State& state) {
    Monitor monitor(int32(state.range(0)));
    for (auto _ : state)
        monitor.Redraw();
    state.SetLabel("full redraw: clear, Draw and the bars' Draw, presented, " +
                   std::to_string(state.range(0)) + " processors");
}

BENCHMARK(BM_Tick)->Args({2, 0})->Args({64, 0})->Args({2, 4})->Args({64, 4});
BENCHMARK(BM_FullRedraw)->Arg(2);

} // namespace

BENCHMARK_MAIN();
