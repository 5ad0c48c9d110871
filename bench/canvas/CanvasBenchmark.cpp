// What a present's first step costs: narrowing what a message painted to the
// pixels that differ from what the display holds, in a 215 by 47 store. Only
// that step is timed; the painting before it is not. The running monitor does
// it five times a second, long after its data left the processor's caches:
// the cold cases read through more memory than the caches hold before they
// paint.
#include "interface/Canvas.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using BPrivate::PixelRect;

constexpr uint32 kBlack = 0xff000000;
constexpr uint32 kGrey = 0xff4b4b4b;
constexpr uint32 kGreen = 0xff00c800;

BPrivate::Ink Solid(uint32 color) {
    return {color, color, B_SOLID_HIGH};
}

struct Paint {
    PixelRect rect;
    uint32 first;  // painted, then
    uint32 second; // painted over it, on every other run
    uint32 other;  // instead of second, on the runs between
};

struct Case {
    const char* label;
    std::vector<Paint> paints;
};

// Three bars of 15 rows, each with one segment that turns on and off and a
// marker that moves between two columns; a readout column erased and drawn
// again as it was; the whole window erased and drawn again as it was.
const Case kCases[] = {
    {"a tick: a segment and a marker's two columns in each of three bars",
     {{{33, 3, 37, 11}, kGreen, kGreen, kGrey},
      {{33, 18, 37, 26}, kGreen, kGrey, kGreen},
      {{33, 33, 37, 41}, kGreen, kGreen, kGrey},
      {{100, 1, 100, 13}, kBlack, kBlack, kGrey},
      {{110, 1, 110, 13}, kBlack, kGrey, kBlack},
      {{100, 16, 100, 28}, kBlack, kBlack, kGrey},
      {{110, 16, 110, 28}, kBlack, kGrey, kBlack},
      {{100, 31, 100, 43}, kBlack, kBlack, kGrey},
      {{110, 31, 110, 43}, kBlack, kGrey, kBlack}}},
    {"a readout column erased and drawn as it was", {{{170, 0, 212, 46}, kBlack, kGrey, kGrey}}},
    {"the whole window erased and drawn as it was", {{{0, 0, 214, 46}, kBlack, kGrey, kGrey}}},
};

// Larger than the caches of today's processors.
std::vector<uint8>& Evictor() {
    static std::vector<uint8> bytes(32 << 20, 1);
    return bytes;
}

uint8 EvictCaches() {
    uint8 sum = 0;
    std::vector<uint8>& bytes = Evictor();
    for (size_t i = 0; i < bytes.size(); i += 64)
        sum = uint8(sum + bytes[i]++);
    return sum;
}

void BM_SettleChanges(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const bool cold = state.range(1) != 0;
    BPrivate::Canvas canvas;
    BPrivate::BackingStore::Allocate(215, 47, &canvas.Store());
    const PixelRect all = canvas.Store().Bounds();
    canvas.FillRect(all, all, Solid(kGrey));
    canvas.SettleChanges();
    canvas.Dirty().Clear();
    int64 run = 0;
    int64 rects = 0;
    for (auto _ : state) {
        // As a tick finds them: the drawing's memory long unused.
        if (cold)
            benchmark::DoNotOptimize(EvictCaches());
        for (const Paint& p : c.paints) {
            canvas.FillRect(all, p.rect, Solid(p.first));
            canvas.FillRect(all, p.rect, Solid(run % 2 == 0 ? p.second : p.other));
        }
        run++;
        const auto start = std::chrono::steady_clock::now();
        canvas.SettleChanges();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        rects += canvas.Dirty().CountRects();
        canvas.Dirty().Clear();
    }
    state.counters["rects"] = double(rects) / double(state.iterations());
    state.SetLabel(std::string(cold ? "cold, " : "warm, ") + c.label);
}

BENCHMARK(BM_SettleChanges)->ArgsProduct({{0, 1, 2}, {0}})->UseManualTime();
// Each cold run first reads through the whole evictor.
BENCHMARK(BM_SettleChanges)->ArgsProduct({{0, 1, 2}, {1}})->UseManualTime()->Iterations(300);

} // namespace

BENCHMARK_MAIN();
