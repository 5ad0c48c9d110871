// The load bar's drawing and its Update, call by call and pixel by pixel.
#include "BarFixture.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace BPrivate::Testing;
using namespace bar_colours;

namespace {

// The colour of a call whose pixels all share one, checking that they do.
rgb_color OnlyColour(const DrawingCall& call) {
    // An expectation records a failure and carries on, so the next line still has to avoid
    // pixels[0] on an empty call and falls back to a zeroed colour.
    EXPECT_FALSE(call.pixels.empty());
    const rgb_color colour = call.pixels.empty() ? rgb_color{} : call.pixels[0].color;
    for (const PaintedPixel& p : call.pixels)
        EXPECT_EQ(p.color, colour) << "at " << p.x << ", " << p.y;
    return colour;
}

// Adds checks on single recorded drawing calls to the fixture's whole-bar comparison. The tests
// use both: the recorder shows what an Update painted and in which order, ExpectBar what the
// window holds afterwards.
class ProgressBar : public BarTest {
protected:
    // Checks that the call is a one-pixel column over the segment band.
    void ExpectColumn(const DrawingCall& call, int32 x, rgb_color colour) {
        EXPECT_EQ(call.op, DrawOp::kStrokeLine);
        // The band runs from row 2 to bottom - 1, so a column has 12 pixels at bottom 14 and 27 at
        // bottom 29. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(int32(call.pixels.size()), BandBottom() - BandTop() + 1);
        for (const PaintedPixel& p : call.pixels)
            EXPECT_EQ(p.x, x);
        EXPECT_EQ(OnlyColour(call), colour) << "column " << x;
    }
    // Checks that the calls are segment fills of the given segments, in
    // order, each in its lit or unlit colour.
    void ExpectSegmentFills(const std::vector<DrawingCall>& calls, int32 first, int32 last,
                            bool lit) {
        // Keeps the indexing below in range. More calls than segments are allowed, because the two
        // marker columns follow the fills in the same list.
        ASSERT_GE(int32(calls.size()), last - first + 1);
        for (int32 i = first; i <= last; i++) {
            const DrawingCall& call = calls[size_t(i - first)];
            SCOPED_TRACE("segment " + std::to_string(i));
            EXPECT_EQ(call.op, DrawOp::kFillRect);
            EXPECT_EQ(OnlyColour(call), lit ? Lit(i) : kUnlitGrey);
            // Six columns are filled and the seventh stays a black gap: segment 19 covers columns
            // 134 to 139, which is 72 pixels at bottom 14.
            EXPECT_EQ(int32(call.pixels.size()), 6 * (BandBottom() - BandTop() + 1));
            EXPECT_EQ(call.pixels.front().x, 7 * i + 1);
            EXPECT_EQ(call.pixels.front().y, BandTop());
            EXPECT_EQ(call.pixels.back().x, 7 * i + 6);
            EXPECT_EQ(call.pixels.back().y, BandBottom());
        }
    }
};

} // namespace

TEST_P(ProgressBar, StartsWithOneLitSegmentAndNoMarker) {
    EXPECT_EQ(bar->Lit(), 1);
    EXPECT_EQ(bar->Marker(), 1);
    EXPECT_EQ(bar->HistorySum(), 0);
    EXPECT_EQ(bar->HistoryIndex(), 0);
    EXPECT_EQ(bar->PrevActive(), 0);
    for (int32 i = 0; i < 8; i++)
        EXPECT_EQ(bar->HistoryAt(i), 0);
    EXPECT_EQ(bar->ViewColor(), kBlack);
    EXPECT_EQ(bar->Flags(), uint32(B_WILL_DRAW));
    EXPECT_EQ(bar->ResizingMode(), uint32(B_FOLLOW_NONE));
    // Marker() is already 1, but no red line is drawn before the first Update, hence the -1 here.
    ExpectBar(1, -1);
}

TEST_P(ProgressBar, AFirstUpdateOfTwentyLightsEverySegmentWithTheMarkerAtTheMean) {
    DrawingRecorder recorder(window);
    // The whole busy time since boot with a one-tick factor: far over 20.
    bar->Update(int64(3600) * 1000000, 20.408163265306122 / 200000);
    const std::vector<DrawingCall>& calls = recorder.Calls();
    // The product is about 367347 and is capped at 20. Segment 0 was lit from the start, so only
    // 19 fills are due, followed by the old marker's erasure and the new red line.
    ASSERT_EQ(calls.size(), 19u + 2u);
    ExpectSegmentFills(calls, 1, 19, true);
    ExpectColumn(calls[19], 1, Lit(0));
    // The count changed from 1 to 20, so the marker shows the mean of the history before this
    // Update. That is still all zeros, which gives column 1 again; erasing has to come before the
    // red line or the marker would vanish.
    ExpectColumn(calls[20], 1, kRed);
    EXPECT_EQ(bar->Lit(), 20);
    EXPECT_EQ(bar->Marker(), 1);
    EXPECT_EQ(bar->HistorySum(), 20);
    EXPECT_EQ(bar->HistoryIndex(), 1);
    ExpectBar(20, 1);
}

// One segment is already lit, so a count of 1 is a held count: the marker goes to column 7, right
// of segment 0, instead of to the mean.
TEST_P(ProgressBar, AFirstUpdateOfOneMovesOnlyTheMarker) {
    DrawingRecorder recorder(window);
    bar->Update(1, 1.0);
    ASSERT_EQ(recorder.Calls().size(), 2u) << "no segment is repainted";
    ExpectColumn(recorder.Calls()[0], 1, Lit(0));
    ExpectColumn(recorder.Calls()[1], 7, kRed);
    ExpectBar(1, 7);
}

TEST_P(ProgressBar, TwentyTwentyTenRestoresTheRightEdgeAndShowsTheMean) {
    Feed(20);
    {
        DrawingRecorder recorder(window);
        Feed(20);
        ASSERT_EQ(recorder.Calls().size(), 2u);
        ExpectColumn(recorder.Calls()[0], 1, Lit(0));
        ExpectColumn(recorder.Calls()[1], 140, kRed);
        ExpectBar(20, 140);
    }
    DrawingRecorder recorder(window);
    Feed(10);
    ASSERT_EQ(recorder.Calls().size(), 10u + 2u);
    ExpectSegmentFills(recorder.Calls(), 10, 19, false);
    ExpectColumn(recorder.Calls()[10], 140, kFrameGrey);
    // The sum before this count is 40, a mean of 5 segments over the eight entries, and 5 * 7 =
    // 35. The new 10 enters the sum only for the next Update.
    ExpectColumn(recorder.Calls()[11], 35, kRed);
    EXPECT_EQ(bar->Marker(), 35);
    EXPECT_EQ(bar->HistorySum(), 50);
    ExpectBar(10, 35);
}

TEST_P(ProgressBar, TheCountIsDecidedOnTheProduct) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr int64 kMax = std::numeric_limits<int64>::max();
    constexpr int64 kMin = std::numeric_limits<int64>::min();
    struct Case {
        const char* name;
        int64 before; // busy time of the previous Update, which gave 5 segments
        int64 now;
        double factor;
        int32 count;
    };
    // The count is the wrapped busy-time difference times the factor, truncated and held to 0..20.
    // The limits must be applied before narrowing: 1 << 40 has 32 zero low bits and would
    // otherwise turn into 0. A NaN compares false with everything, yet must end as 0.
    const Case cases[] = {
        {"busy time stepped back", 1000, 400, 1.0, 0},
        {"zero", 1000, 1000, 1.0, 0},
        {"just under one", 1000, 1001, 0.999, 0},
        {"truncated", 1000, 1019, 1.0, 19},
        {"just under twenty", 1000, 1001, 19.999, 19},
        {"exactly twenty", 1000, 1020, 1.0, 20},
        {"far past a 32-bit count", 0, int64(1) << 40, 1.0, 20},
        {"huge", 0, 1000, 1e300, 20},
        {"infinite factor", 0, 1000, kInf, 20},
        {"negative infinity", 1000, 0, kInf, 0},
        {"not a number: no time times an infinite factor", 1000, 1000, kInf, 0},
        {"not a number as the factor", 0, 1000, std::nan(""), 0},
        {"the difference wraps instead of overflowing", kMax, kMin, 1.0, 1},
        {"and wraps the other way", kMin, kMax, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five segments from `before`, reached from five microseconds earlier
        // (wrapping too, where `before` is the smallest time).
        bar->Update(int64(uint64(c.before) - 5), 0.0);
        // The factor 0.0 above only sets the previous busy time; this call then sees a difference
        // of 5, so each case starts from five lit segments whatever the case before it left.
        bar->Update(c.before, 1.0);
        ASSERT_EQ(bar->Lit(), 5);
        bar->Update(c.now, c.factor);
        EXPECT_EQ(bar->PrevActive(), c.now) << "always replaced";
        EXPECT_EQ(bar->Lit(), c.count);
        EXPECT_GE(bar->Marker(), 1);
        EXPECT_LE(bar->Marker(), 140);
    }
}

TEST_P(ProgressBar, AHeldCountPutsTheMarkerRightOfTheLastLitSegment) {
    for (int32 count = 0; count <= 20; count++) {
        SCOPED_TRACE("count " + std::to_string(count));
        Feed(count);
        Feed(count);
        // Segment count - 1 ends at column 7 * count - 1, so the marker takes the gap after it: a
        // count of 3 lights up to column 20 and puts the marker at 21. A count of 0 would land on
        // the frame, so it uses column 1.
        const int32 expected = count == 0 ? 1 : count == 20 ? 140 : 7 * count;
        EXPECT_EQ(bar->Marker(), expected);
        ExpectBar(count, expected);
    }
}

TEST_P(ProgressBar, AChangedCountPutsTheMarkerAtTheMeanOfTheWholeSum) {
    struct Case {
        int32 sum;
        std::vector<int32> ring;
        int32 next; // differs from the ring's last count
        int32 column;
    };
    // Columns follow 7 * sum / 8, at least 1. Sum 12 gives 10.5 and expects 11, sum 159 gives
    // 139.125 and expects 139; cutting the mean to whole segments first would give 7 and 133.
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}, 5, 1},
        {8, {1, 1, 1, 1, 1, 1, 1, 1}, 3, 7},
        {12, {1, 1, 1, 1, 2, 2, 2, 2}, 0, 11},
        {40, {5, 5, 5, 5, 5, 5, 5, 5}, 9, 35},
        {80, {10, 10, 10, 10, 10, 10, 10, 10}, 0, 70},
        {159, {20, 20, 20, 20, 20, 20, 20, 19}, 0, 139},
        {160, {20, 20, 20, 20, 20, 20, 20, 20}, 0, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sum " + std::to_string(c.sum));
        // Eight counts overwrite the whole ring, so the bar can be reused between cases without
        // older counts reaching the sum.
        for (int32 count : c.ring)
            Feed(count);
        ASSERT_EQ(bar->HistorySum(), c.sum);
        Feed(c.next);
        EXPECT_EQ(bar->Marker(), c.column);
        ExpectBar(c.next, c.column);
    }
}

TEST_P(ProgressBar, TheRingWrapsAfterEightUpdates) {
    for (int32 count = 1; count <= 8; count++)
        Feed(count);
    EXPECT_EQ(bar->HistoryIndex(), 0);
    EXPECT_EQ(bar->HistorySum(), 36);
    Feed(9);
    EXPECT_EQ(bar->HistoryIndex(), 1);
    EXPECT_EQ(bar->HistoryAt(0), 9);
    EXPECT_EQ(bar->HistoryAt(1), 2);
    // The ninth count replaces the oldest entry, the 1 in slot 0, so the sum goes from 36 to 44.
    EXPECT_EQ(bar->HistorySum(), 36 - 1 + 9);
    // Adds up the ring afresh, since a separately kept sum could drift from the entries.
    int32 sum = 0;
    for (int32 i = 0; i < 8; i++)
        sum += bar->HistoryAt(i);
    EXPECT_EQ(sum, bar->HistorySum());
}

TEST_P(ProgressBar, TheOldMarkerTakesBackWhatLiesUnderItWithTheNewCount) {
    struct Case {
        const char* name;
        std::vector<int32> setup;
        int32 column; // where the setup leaves the marker
        int32 next;
        rgb_color erased;
    };
    // In the setups ending in 0, that last change moves the marker to the mean of sum 12 or 159.
    // Column 11 lies in segment 1, (11 - 1) / 7, so it comes back unlit when the next count is 1
    // and lit when it is 2.
    const Case cases[] = {
        {"the outline's right edge", {20, 20}, 140, 10, kFrameGrey},
        {"a gap column inside the lit part", {2, 2}, 14, 5, kBlack},
        {"an unlit segment", {1, 1, 1, 1, 2, 2, 2, 2, 0}, 11, 1, kUnlitGrey},
        {"a lit segment", {1, 1, 1, 1, 2, 2, 2, 2, 0}, 11, 2, Lit(1)},
        {"the last column of segment 19", {20, 20, 20, 20, 20, 20, 20, 19, 0}, 139, 20, Lit(19)},
        {"column 1 with nothing lit", {}, 1, 0, kUnlitGrey},
        {"column 1 with one lit", {}, 1, 1, Lit(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases with an empty setup need an untouched bar: marker at 1, one lit segment and a
        // zero history.
        ReplaceBar();
        for (int32 count : c.setup)
            Feed(count);
        ASSERT_EQ(bar->Marker(), c.column);
        DrawingRecorder recorder(window);
        Feed(c.next);
        const std::vector<DrawingCall>& calls = recorder.Calls();
        ASSERT_GE(calls.size(), 2u);
        // Counted from the end, because the number of segment fills before the two marker columns
        // varies with the case.
        ExpectColumn(calls[calls.size() - 2], c.column, c.erased);
        ExpectColumn(calls.back(), bar->Marker(), kRed);
        ExpectBar(c.next, bar->Marker());
    }
}

// Height comes first and scale second, the order in which SetUp unpacks the tuple. The four runs
// are named Rows15, Rows15AtScale2, Rows30 and Rows30AtScale2.
INSTANTIATE_TEST_SUITE_P(BothHeights, ProgressBar,
                         ::testing::Combine(::testing::Values(14, 29), ::testing::Values(1, 2)),
                         BarHeightName);
