// The costs on the tick path that come from the platform: one processor
// sample (the real one, and the parse alone for a given machine size, beside a
// plain parse of every line for scale), and the font's
// glyph lookup and string width used by every readout.
#include "kernel/ProcStat.h"
#include "text/Font.h"

#include <OS.h>

#include <benchmark/benchmark.h>

#include <cstring>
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

constexpr int kProcessorCounts[] = {15, 256, 1024};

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

// What the same busy times cost read the plain way: every line of the text,
// and in each processor line every field with a digit loop, checking nothing.
void BM_PlainParseProcStat(benchmark::State& state) {
    const int processors = static_cast<int>(state.range(0));
    const std::string text = ProcStatText(processors);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    system_info info;
    info.cpu_count = 0;
    for (auto _ : state) {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            if (std::strncmp(p, "cpu", 3) == 0 && isDigit(p[3])) {
                uint64 index = 0;
                for (p += 3; isDigit(*p); ++p)
                    index = index * 10 + static_cast<uint64>(*p - '0');
                uint64 busy = 0;
                for (int field = 0; *p == ' '; ++field) {
                    uint64 ticks = 0;
                    for (++p; isDigit(*p); ++p)
                        ticks = ticks * 10 + static_cast<uint64>(*p - '0');
                    busy += field < 3 || (field > 4 && field < 8) ? ticks : 0;
                }
                info.cpu_infos[index].active_time = static_cast<bigtime_t>(busy * 10000);
                info.cpu_count = static_cast<int32>(index) + 1;
            }
            while (p < end && *p++ != '\n') {
            }
        }
        benchmark::DoNotOptimize(info);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(processors) + " processors");
    if (info.cpu_count != processors)
        state.SkipWithError("wrong processor count");
}

void ProcessorCounts(benchmark::internal::Benchmark* benchmark) {
    for (int processors : kProcessorCounts)
        benchmark->Arg(processors);
}
BENCHMARK(BM_ParseProcStat)->Apply(ProcessorCounts);
BENCHMARK(BM_PlainParseProcStat)->Apply(ProcessorCounts);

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
