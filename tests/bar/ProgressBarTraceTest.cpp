// Properties of Update over many random busy-time traces. The generator is
// seeded per trace and the seed is named on failure, so any failure replays.
#include "BarFixture.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace BPrivate::Testing;

namespace {

constexpr int kTraces = 150;
// The full-Draw comparison reads two whole bars per step; fewer traces keep it
// quick under the sanitizers.
constexpr int kDrawTraces = 50;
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

// Which pixels of the bar were painted; a pixel outside the bar is counted
// apart, so that it shows as a difference too.
class PixelMask {
public:
    explicit PixelMask(int32 bottom) : fBits(size_t(141 * (bottom + 1)), 0) {}
    void Set(int32 x, int32 y) {
        if (x < 0 || x > 140 || y < 0 || size_t(y * 141 + x) >= fBits.size())
            fOutside++;
        else
            fBits[size_t(y * 141 + x)] = 1;
    }
    bool operator==(const PixelMask&) const = default;
    // The painted columns with their pixel counts, for a failure message.
    std::string Describe() const {
        std::string text;
        for (int32 x = 0; x <= 140; x++) {
            int count = 0;
            for (size_t i = size_t(x); i < fBits.size(); i += 141)
                count += fBits[i];
            if (count > 0)
                text += std::to_string(x) + "x" + std::to_string(count) + " ";
        }
        return text + (fOutside > 0 ? "and some outside the bar" : "");
    }

private:
    std::vector<uint8> fBits;
    int fOutside = 0;
};

} // namespace

// After every Update the bar looks exactly like a full Draw of its state with
// one red line at its marker. The reference bar gets the same Updates in a
// window of its own, then is drawn anew and given the red line.
TEST_P(ProgressBarTrace, AfterEveryUpdateTheBarIsAFullDrawPlusTheMarker) {
    TProgressBar* reference = nullptr;
    BWindow* referenceWindow = MakeWindow(&reference);
    for (uint32 seed = 1; seed <= kDrawTraces; seed++) {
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
            if (actual == expected)
                continue;
            const size_t i =
                size_t(std::mismatch(actual.begin(), actual.end(), expected.begin()).first -
                       actual.begin());
            FAIL() << "at " << i % 141 << ", " << i / 141 << ": " << actual[i] << " instead of "
                   << expected[i] << " after Update(" << s.activeTime << ", " << s.factor << ")";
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

            PixelMask expected(bottom);
            for (int32 y = BandTop(); y <= BandBottom(); y++) {
                for (int32 i = std::min(oldLit, newLit); i < std::max(oldLit, newLit); i++)
                    for (int32 x = 7 * i + 1; x <= 7 * i + 6; x++)
                        expected.Set(x, y);
                expected.Set(oldMarker, y);
                expected.Set(bar->Marker(), y);
            }
            PixelMask painted(bottom);
            for (const DrawingCall& call : recorder.Calls())
                for (const PaintedPixel& p : call.pixels)
                    painted.Set(p.x, p.y);
            ASSERT_TRUE(painted == expected)
                << "from " << oldLit << " lit to " << newLit << ", marker " << oldMarker << " to "
                << bar->Marker() << ": painted " << painted.Describe() << ", expected "
                << expected.Describe();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothHeights, ProgressBarTrace,
                         ::testing::Combine(::testing::Values(14, 29), ::testing::Values(1)),
                         BarHeightName);
