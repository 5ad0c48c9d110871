// The cost of one load bar: an Update under a steady load (nothing changes but
// the marker's redraw in place), an Update under a changing load (segments and
// marker move every call), and a full Draw. Offscreen, in a window of the
// bar's size, for both bar heights.
#include "TProgressBar.h"

#include <Window.h>
#include <testing/Offscreen.h>

#include <benchmark/benchmark.h>

namespace {

constexpr double kFactor = 20.408163265306122 / 200000;

// A window holding one bar, locked while the benchmark runs.
class BarWindow {
public:
    explicit BarWindow(int32 bottom) {
        BPrivate::Testing::UseOffscreenDisplay(800, 600);
        fWindow = new BWindow(BRect(0, 0, 140, float(bottom)), "bench", B_TITLED_WINDOW_LOOK,
                              B_NORMAL_WINDOW_FEEL, 0);
        fWindow->Lock();
        bar = new TProgressBar(BRect(0, 0, 140, float(bottom)), "CPU Progress Bar");
        fWindow->AddChild(bar);
        BPrivate::Testing::Redraw(fWindow);
    }
    ~BarWindow() { fWindow->Quit(); }

    TProgressBar* bar;

private:
    BWindow* fWindow;
};

const char* HeightLabel(int64 bottom) {
    return bottom == 29 ? "one processor, 30 rows" : "several processors, 15 rows";
}

void BM_UpdateSteadyLoad(benchmark::State& state) {
    BarWindow window(int32(state.range(0)));
    int64 busy = 0;
    // Half load: ten segments, every call.
    const int64 step = 100000;
    for (auto _ : state) {
        busy += step;
        window.bar->Update(busy, kFactor);
    }
    benchmark::DoNotOptimize(window.bar->Marker());
    if (window.bar->Lit() != 10)
        state.SkipWithError("the steady load did not give 10 segments");
    state.SetLabel(HeightLabel(state.range(0)));
}

void BM_UpdateChangingLoad(benchmark::State& state) {
    BarWindow window(int32(state.range(0)));
    int64 busy = 0;
    int64 tick = 0;
    // Swings between 3 and 17 segments, so that 14 segments repaint each call.
    for (auto _ : state) {
        busy += (tick++ % 2 == 0) ? 30000 : 170000;
        window.bar->Update(busy, kFactor);
    }
    benchmark::DoNotOptimize(window.bar->Marker());
    if (window.bar->Lit() != 3 && window.bar->Lit() != 17)
        state.SkipWithError("the changing load did not swing between 3 and 17");
    state.SetLabel(HeightLabel(state.range(0)));
}

void BM_FullDraw(benchmark::State& state) {
    BarWindow window(int32(state.range(0)));
    window.bar->Update(int64(1) << 40, kFactor);
    for (auto _ : state)
        window.bar->Draw(window.bar->Bounds());
    benchmark::DoNotOptimize(window.bar->Lit());
    state.SetLabel(HeightLabel(state.range(0)));
}

} // namespace

BENCHMARK(BM_UpdateSteadyLoad)->Arg(14)->Arg(29);
BENCHMARK(BM_UpdateChangingLoad)->Arg(14)->Arg(29);
BENCHMARK(BM_FullDraw)->Arg(14)->Arg(29);

BENCHMARK_MAIN();
