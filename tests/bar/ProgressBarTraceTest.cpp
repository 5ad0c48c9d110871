// Properties of Update over many random busy-time traces. The generator is
// seeded per trace and the seed is named on failure, so any failure replays.
#include "BarFixture.h"

#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace BPrivate::Testing;

namespace {

constexpr int kTraces = 150;
constexpr int kSteps = 60;

struct Sample {
    int64 activeTime;
    double factor;
};

// A processor's busy time as the monitor samples it: loads that hold for a
// while, idle spells, full load, the odd counter that steps back, and the odd
// tick with no time elapsed (an infinite factor).
std::vector<Sample> MakeTrace(uint32 seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Sample> trace;
    int64 busy = int64(random() % 1000000000);
    double load = unit(random);
    for (int i = 0; i < kSteps; i++) {
        const double pick = unit(random);
        if (pick < 0.1)
            load = 0;
        else if (pick < 0.2)
            load = 1.0 + unit(random) * 0.05;
        else if (pick < 0.5)
            load = unit(random);
        // otherwise the load holds
        int64 interval = 190000 + int64(random() % 20000);
        if (unit(random) < 0.02)
            interval = 0;
        const int64 step = int64(load * double(interval));
        busy += unit(random) < 0.03 ? -int64(random() % 500000) : step;
        const double factor = 20.408163265306122 / double(interval);
        trace.push_back({busy, factor});
    }
    return trace;
}

class ProgressBarTrace : public BarTest {};

using PixelSet = std::set<std::pair<int32, int32>>;

} // namespace

// After every Update the bar looks exactly like a full Draw of its state with
// one red line at its marker. The reference bar gets the same Updates in a
// window of its own, then is drawn anew and given the red line.
TEST_P(ProgressBarTrace, AfterEveryUpdateTheBarIsAFullDrawPlusTheMarker) {
    TProgressBar* reference = nullptr;
    BWindow* referenceWindow = MakeWindow(&reference);
    for (uint32 seed = 1; seed <= kTraces; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (const Sample& s : MakeTrace(seed)) {
            bar->Update(s.activeTime, s.factor);
            reference->Update(s.activeTime, s.factor);
            Redraw(referenceWindow);
            reference->SetHighColor(bar_colours::kRed);
            const float x = float(reference->Marker());
            reference->StrokeLine(BPoint(x, 2), BPoint(x, float(bottom - 1)));
            const BRect all(0, 0, 140, float(bottom));
            const std::vector<rgb_color> actual = ReadRegion(window, all);
            const std::vector<rgb_color> expected = ReadRegion(referenceWindow, all);
            for (size_t i = 0; i < actual.size(); i++) {
                ASSERT_EQ(actual[i], expected[i])
                    << "at " << i % 141 << ", " << i / 141 << " after Update(" << s.activeTime
                    << ", " << s.factor << ")";
            }
        }
    }
    referenceWindow->Quit();
}

// Each Update paints the segments whose state changed, whole, and the old
// and new marker columns over the band; nothing else.
TEST_P(ProgressBarTrace, EachUpdatePaintsOnlyChangedSegmentsAndTheMarkerColumns) {
    for (uint32 seed = 1; seed <= kTraces; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (const Sample& s : MakeTrace(seed)) {
            const int32 oldLit = bar->Lit();
            const int32 oldMarker = bar->Marker();
            DrawingRecorder recorder(window);
            bar->Update(s.activeTime, s.factor);
            const int32 newLit = bar->Lit();

            PixelSet expected;
            for (int32 y = BandTop(); y <= BandBottom(); y++) {
                for (int32 i = std::min(oldLit, newLit); i < std::max(oldLit, newLit); i++)
                    for (int32 x = 7 * i + 1; x <= 7 * i + 6; x++)
                        expected.insert({x, y});
                expected.insert({oldMarker, y});
                expected.insert({bar->Marker(), y});
            }
            PixelSet painted;
            for (const DrawingCall& call : recorder.Calls())
                for (const PaintedPixel& p : call.pixels)
                    painted.insert({p.x, p.y});
            ASSERT_EQ(painted, expected) << "from " << oldLit << " lit to " << newLit << ", marker "
                                         << oldMarker << " to " << bar->Marker();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothHeights, ProgressBarTrace, ::testing::Values(14, 29), BarHeightName);
