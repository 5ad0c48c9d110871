// The costs on the tick path that come from the platform: one processor
// sample (the real one, and the parse alone for a given machine size), and
// the font's glyph lookup and string width used by every readout.
#include "kernel/ProcStat.h"
#include "text/Font.h"

#include <OS.h>

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

void BM_GetSystemInfo(benchmark::State& state) {
    system_info info;
    get_system_info(&info);
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_system_info(&info));
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(info.cpu_count) + " processors on this machine");
    if (info.cpu_count < 1)
        state.SkipWithError("no processors read");
}
BENCHMARK(BM_GetSystemInfo);

// A /proc/stat as the kernel writes it for the given number of processors,
// with fixed-seed counters and an interrupt line of a busy machine.
std::string ProcStatText(int processors) {
    std::mt19937_64 random(42);
    std::uniform_int_distribution<uint64> ticks(0, 100000000);
    std::string text = "cpu  1 2 3 4 5 6 7 8 0 0\n";
    for (int i = 0; i < processors; ++i) {
        text += "cpu" + std::to_string(i);
        for (int field = 0; field < 10; ++field)
            text += " " + std::to_string(field < 8 ? ticks(random) : 0);
        text += "\n";
    }
    text += "intr 123456789";
    for (int i = 0; i < 1000; ++i)
        text += " " + std::to_string(ticks(random) % 1000);
    text += "\nctxt 987654321\nbtime 1700000000\n";
    return text;
}

void BM_ParseProcStat(benchmark::State& state) {
    const int processors = static_cast<int>(state.range(0));
    const std::string text = ProcStatText(processors);
    system_info info;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BPrivate::ParseProcStat(text.data(), text.size(), 0, 100, &info));
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(processors) + " processors");
    if (info.cpu_count != processors)
        state.SkipWithError("wrong processor count");
}
BENCHMARK(BM_ParseProcStat)->Arg(2)->Arg(64)->Arg(1024);

void BM_GlyphLookup(benchmark::State& state) {
    BPrivate::Font& font = BPrivate::Font::Default();
    const uint32 codePoint = static_cast<uint32>(state.range(0));
    const BPrivate::GlyphBitmap* glyph = font.Glyph(codePoint);
    for (auto _ : state)
        benchmark::DoNotOptimize(glyph = font.Glyph(codePoint));
    state.SetLabel(codePoint < 256 ? "loaded with the font" : "cached on first use");
    if (glyph == nullptr)
        state.SkipWithError("glyph missing");
}
BENCHMARK(BM_GlyphLookup)->Arg('0')->Arg(0xb0)->Arg(0x20ac);

void BM_StringWidth(benchmark::State& state) {
    static const char* const kTexts[] = {"1000rpm", "-12.0v", "100\xc2\xb0"};
    const char* text = kTexts[state.range(0)];
    BPrivate::Font& font = BPrivate::Font::Default();
    float width = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(width = font.StringWidth(text));
    state.SetLabel(text);
    if (width <= 0)
        state.SkipWithError("no width");
}
BENCHMARK(BM_StringWidth)->DenseRange(0, 2);

} // namespace

BENCHMARK_MAIN();
