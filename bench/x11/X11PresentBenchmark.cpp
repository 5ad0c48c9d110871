// The cost of presenting a 215 by 47 window's changed pixels to an X server:
// one bar segment (what a tick changes), a readout column, and the whole
// window, through MIT-SHM and through plain image requests. Each iteration
// waits for the server (XSync) so that its work is in the figure; the
// requests counter is what one present sends.
#include <benchmark/benchmark.h>

#include "E2eHarness.h"

#include "display/DisplayBackend.h"
#include "interface/BackingStore.h"
#include "x11/OpenX11Display.h"
#include "x11/X11Backend.h"
#include <testing/X11Traffic.h>

#include <stdlib.h>

#include <memory>
#include <string>

namespace {

struct Target {
    E2e::XServer server;
    std::unique_ptr<BPrivate::DisplayBackend> display;
    std::unique_ptr<BPrivate::DisplayWindow> window;
    BPrivate::BackingStore store;

    Target(bool sharedMemory, int depth) : server(Options(sharedMemory, depth)) {
        if (!server.Ready())
            return;
        setenv("DISPLAY", server.Name().c_str(), 1);
        std::string error;
        if (BPrivate::OpenX11Display(&display, &error) != B_OK)
            return;
        BPrivate::DisplayWindowSpec spec;
        spec.id = 1;
        spec.frame = BRect(100, 100, 314, 146);
        spec.width = 215;
        spec.height = 47;
        spec.title = "bench";
        display->CreateWindow(spec, &window);
        BPrivate::BackingStore::Allocate(215, 47, &store);
        window->SetVisible(true);
    }

    static E2e::XServerOptions Options(bool sharedMemory, int depth) {
        E2e::XServerOptions options;
        options.depth = depth;
        if (!sharedMemory)
            options.extraArguments = {"-extension", "MIT-SHM"};
        return options;
    }
};

// A server of 24 bits per pixel, where the picture goes as it is, or of 16
// or 30, where it is converted.
Target& TargetFor(bool sharedMemory, int depth) {
    static Target shared(true, 24);
    static Target plain(false, 24);
    static Target shared16(true, 16);
    static Target shared30(true, 30);
    if (depth == 16)
        return shared16;
    if (depth == 30)
        return shared30;
    return sharedMemory ? shared : plain;
}

void Present(benchmark::State& state, bool sharedMemory, int depth, int64_t rectIndex) {
    const BPrivate::PixelRect rects[] = {
        {33, 3, 37, 11},   // one bar segment
        {150, 0, 214, 46}, // the fan column
        {0, 0, 214, 46},   // the whole window
    };
    const BPrivate::PixelRect rect = rects[rectIndex];
    Target& target = TargetFor(sharedMemory, depth);
    if (target.window == nullptr) {
        state.SkipWithError("no X server");
        return;
    }
    auto& backend = static_cast<BPrivate::X11Backend&>(*target.display);
    BPrivate::Testing::X11Traffic before, after;
    BPrivate::Testing::GetX11Traffic(backend, &before);
    uint32 colour = 0;
    for (auto _ : state) {
        // A change, as a tick makes one.
        target.store.Row(rect.top)[rect.left] = ++colour;
        target.window->Present(target.store, &rect, 1);
        XSync(backend.Connection(), False);
    }
    BPrivate::Testing::GetX11Traffic(backend, &after);
    // Less the XSync of each iteration.
    const double requests =
        double(after.requests - before.requests) / double(state.iterations()) - 1;
    state.counters["requests"] = requests;
    if (requests < 1)
        state.SkipWithError("a present sent no image: the window is smaller than the store");
    state.SetLabel(std::string(after.sharedMemory ? "MIT-SHM " : "XPutImage ") +
                   std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) + " depth " +
                   std::to_string(depth));
}

void BM_Present(benchmark::State& state) {
    Present(state, state.range(0) != 0, 24, state.range(1));
}

// Through MIT-SHM to a screen of another depth.
void BM_PresentConverted(benchmark::State& state) {
    Present(state, true, int(state.range(0)), state.range(1));
}

BENCHMARK(BM_Present)->ArgsProduct({{1, 0}, {0, 1, 2}});
BENCHMARK(BM_PresentConverted)->ArgsProduct({{16, 30}, {0, 1, 2}});

} // namespace

BENCHMARK_MAIN();
