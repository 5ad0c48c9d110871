// Exact pixels of the drawing calls, their clipping, and what reaches the
// display afterwards.
#include "OffscreenFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

using namespace BPrivate::Testing;

namespace {

using PixelSet = std::set<std::pair<int32, int32>>;

// Collapses the recorded pixels into a set, so a pixel painted twice counts once. Tests compare
// the set's size with that of the list to find doubles.
PixelSet Painted(const DrawingCall& call) {
    PixelSet set;
    for (const PaintedPixel& p : call.pixels)
        set.insert({p.x, p.y});
    return set;
}

class DrawingTest : public OffscreenWindowTest {
protected:
    void SetUp() override {
        // The base SetUp has to come first: it creates and locks the window that the view is added
        // to below.
        OffscreenWindowTest::SetUp();
        // The view sits at (5, 4) in the 40 by 30 window, 20 by 10 pixels.
        view = new ProbeView(BRect(5, 4, 24, 13));
        // From here the view belongs to the window and is deleted when TearDown quits it, so no
        // test deletes it.
        window->AddChild(view);
        Redraw(window);
    }

    // Checks every pixel of the window: inside the given set (window
    // coordinates) the colour, elsewhere white.
    void ExpectOnly(const PixelSet& inside, rgb_color color) {
        // Walks the whole window, so stray ink outside the view fails too. Anything outside the
        // set is compared with white, which means earlier painting must have been cleared by a
        // Redraw first. An empty set demands a window that is white all over, whatever colour is
        // passed.
        for (int32 y = 0; y < 30; y++) {
            for (int32 x = 0; x < 40; x++) {
                const rgb_color expected = inside.count({x, y}) != 0 ? color : kWhite;
                ASSERT_EQ(Pixel(x, y), expected) << "at " << x << ", " << y;
            }
        }
    }

    ProbeView* view = nullptr;
};

// Both edges are inclusive, as in BRect: 5, 4, 5, 4 gives one pixel. If the right or bottom lies
// before the left or top, the set is empty.
PixelSet RectPixels(int32 l, int32 t, int32 r, int32 b) {
    PixelSet set;
    for (int32 y = t; y <= b; y++)
        for (int32 x = l; x <= r; x++)
            set.insert({x, y});
    return set;
}

} // namespace

TEST_F(DrawingTest, FillRectPaintsBothEdgesClippedToTheView) {
    struct Case {
        const char* name;
        BRect rect;
        PixelSet expected; // window coordinates: the view's origin is (5, 4)
    };
    // Expected sets are the view rectangle rounded, clipped to 20 by 10 and moved by (5, 4). For
    // the fractions, 0.5 becomes 1, 0.49 becomes 0, 2.5 becomes 3 and 1.5 becomes 2, so view
    // pixels (1, 0) to (3, 2) land on (6, 4) to (8, 6). The negative halves round to 0, as does
    // 0.4, which leaves the single pixel at the view's corner.
    const Case cases[] = {
        {"one pixel", BRect(0, 0, 0, 0), RectPixels(5, 4, 5, 4)},
        {"both edges", BRect(2, 1, 6, 3), RectPixels(7, 5, 11, 7)},
        {"the whole view", BRect(0, 0, 19, 9), RectPixels(5, 4, 24, 13)},
        {"over every edge", BRect(-10, -10, 100, 100), RectPixels(5, 4, 24, 13)},
        {"left of the view", BRect(-5, 0, -1, 9), {}},
        {"invalid", BRect(3, 3, 2, 2), {}},
        {"fractions round, halves up", BRect(0.5f, 0.49f, 2.5f, 1.5f), RectPixels(6, 4, 8, 6)},
        {"negative halves round up", BRect(-0.5f, -0.5f, 0.4f, 0.4f), RectPixels(5, 4, 5, 4)},
        {"not a number", BRect(NAN, 0, 4, 4), {}},
        {"far out", BRect(-1e30f, -1e30f, 1e30f, 1e30f), RectPixels(5, 4, 24, 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes the red of the previous case, which would otherwise count as stray ink.
        Redraw(window);
        view->SetHighColor(kRed);
        view->FillRect(c.rect);
        ExpectOnly(c.expected, kRed);
    }
}

TEST_F(DrawingTest, StrokeRectPaintsTheOutlineEachPixelOnce) {
    struct Case {
        const char* name;
        BRect rect;
        int32 l, t, r, b; // the outline in view coordinates
    };
    // The degenerate cases matter most: with one row or column the opposite sides coincide, and a
    // naive four-sided outline would paint pixels twice.
    const Case cases[] = {
        {"one pixel", BRect(3, 3, 3, 3), 3, 3, 3, 3}, {"a row", BRect(1, 2, 8, 2), 1, 2, 8, 2},
        {"a column", BRect(4, 0, 4, 9), 4, 0, 4, 9},  {"two by two", BRect(1, 1, 2, 2), 1, 1, 2, 2},
        {"a box", BRect(2, 1, 9, 6), 2, 1, 9, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Redraw(window);
        DrawingRecorder recorder(window);
        view->SetHighColor(kBlue);
        view->StrokeRect(c.rect);
        // An assertion rather than an expectation, because the next line indexes the first call
        // and would read past an empty list.
        ASSERT_EQ(recorder.Calls().size(), 1u);
        const DrawingCall& call = recorder.Calls()[0];
        EXPECT_EQ(call.op, DrawOp::kStrokeRect);
        PixelSet outline;
        // Builds the outline independently of the drawing code by keeping the pixels that touch an
        // edge. The box from (2, 1) to (9, 6) is 8 by 6, so it has two rows of 8 and two sides of
        // 4 more, 24 pixels.
        for (int32 y = c.t; y <= c.b; y++)
            for (int32 x = c.l; x <= c.r; x++)
                if (x == c.l || x == c.r || y == c.t || y == c.b)
                    outline.insert({x + 5, y + 4});
        EXPECT_EQ(Painted(call), outline);
        // The set comparison above cannot see doubles; the raw length of the list can.
        EXPECT_EQ(call.pixels.size(), outline.size()) << "a pixel was painted twice";
        ExpectOnly(outline, kBlue);
    }
}

TEST_F(DrawingTest, StrokeLinePaintsBothEndsOnceAndTheSameEitherWay) {
    struct Case {
        const char* name;
        BPoint a, b;
        size_t pixels; // how many the line paints inside the view
    };
    // Each count is the longer of the two distances plus one, after clipping. The rising line
    // spans 12 columns and 7 rows, so it has 13 pixels. The one reaching far out runs along x
    // equal to y, and only the view's 10 rows hold it.
    const Case cases[] = {
        {"a point", BPoint(2, 2), BPoint(2, 2), 1},
        {"vertical", BPoint(3, 0), BPoint(3, 9), 10},
        {"horizontal", BPoint(0, 5), BPoint(19, 5), 20},
        {"diagonal", BPoint(0, 0), BPoint(9, 9), 10},
        {"shallow", BPoint(0, 1), BPoint(19, 6), 20},
        {"steep", BPoint(2, 0), BPoint(5, 9), 10},
        {"rising", BPoint(0, 9), BPoint(12, 2), 13},
        {"clipped at both ends", BPoint(-50, 5), BPoint(70, 5), 20},
        {"reaching far out", BPoint(-1e9f, -1e9f), BPoint(1e9f, 1e9f), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelSet forwards, backwards;
        // Draws the same line from each end on a freshly cleared window, so the two pixel sets can
        // be compared. A rounding rule that depends on direction would make them differ.
        for (int pass = 0; pass < 2; pass++) {
            Redraw(window);
            DrawingRecorder recorder(window);
            view->SetHighColor(kRed);
            if (pass == 0)
                view->StrokeLine(c.a, c.b);
            else
                view->StrokeLine(c.b, c.a);
            ASSERT_EQ(recorder.Calls().size(), 1u);
            const DrawingCall& call = recorder.Calls()[0];
            EXPECT_EQ(call.pixels.size(), c.pixels);
            EXPECT_EQ(Painted(call).size(), call.pixels.size()) << "a pixel was painted twice";
            (pass == 0 ? forwards : backwards) = Painted(call);
            ExpectOnly(Painted(call), kRed);
        }
        EXPECT_EQ(forwards, backwards);
        const BRect viewRect(0, 0, 19, 9);
        for (BPoint end : {c.a, c.b}) {
            // Ends outside the view are clipped away, so only visible ones must be painted. The
            // offsets turn view into window coordinates.
            if (viewRect.Contains(end)) {
                EXPECT_EQ(forwards.count({int32(end.x) + 5, int32(end.y) + 4}), 1u);
            }
        }
        // One pixel per step along the longer axis: no gaps, no doubling.
        std::set<int32> columns, rows;
        for (auto [x, y] : forwards) {
            columns.insert(x);
            rows.insert(y);
        }
        // The rising line covers 13 columns and 8 rows with 13 pixels, so the larger count equals
        // the total. An extra pixel beside a step would raise the total but not the larger count.
        EXPECT_EQ(std::max(columns.size(), rows.size()), forwards.size());
    }
}

TEST_F(DrawingTest, SolidLowPaintsTheLowColour) {
    view->SetLowColor(kBlue);
    // The high colour is set to something else, so using it by mistake would show as red.
    view->SetHighColor(kRed);
    view->FillRect(BRect(0, 0, 1, 1), B_SOLID_LOW);
    ExpectOnly(RectPixels(5, 4, 6, 5), kBlue);
}

TEST_F(DrawingTest, AChildIsClippedToItsParent) {
    // Half of the child hangs out of the right and bottom of the view.
    ProbeView* child = new ProbeView(BRect(15, 6, 29, 19));
    view->AddChild(child);
    Redraw(window);
    child->SetHighColor(kRed);
    child->FillRect(child->Bounds());
    // The child starts at (5 + 15, 4 + 6) = (20, 10), and the parent ends at (24, 13), so 5 by 4
    // of its 15 by 14 pixels remain.
    ExpectOnly(RectPixels(20, 10, 24, 13), kRed);
}

TEST_F(DrawingTest, ADetachedViewPaintsNothing) {
    // Never added to a window, so the calls have no canvas to reach. It can live on the stack
    // because no parent takes it over.
    ProbeView loose(BRect(0, 0, 9, 9));
    loose.SetHighColor(kRed);
    loose.FillRect(loose.Bounds());
    loose.StrokeLine(BPoint(0, 0), BPoint(9, 9));
    ExpectOnly({}, kRed);
}

TEST_F(DrawingTest, PaintingAPixelItsOwnColourPresentsNothing) {
    view->SetHighColor(kRed);
    view->FillRect(BRect(0, 0, 3, 3));
    // Sends the first fill to the display, and the reset then drops it from the counts, so only
    // the repeated painting is measured. The line below lies wholly inside the red square.
    Pulse(window);
    ResetPresented(window);

    view->FillRect(BRect(0, 0, 3, 3));
    view->StrokeLine(BPoint(1, 0), BPoint(1, 3));
    Pulse(window);
    EXPECT_EQ(Presented(window).presents, 0);
}

TEST_F(DrawingTest, OnlyTheChangedPixelsArePresentedMerged) {
    struct Case {
        const char* name;
        std::function<void(BView*)> paint;
        int64 rects;
        int64 pixels;
    };
    // The counts follow changed pixels, not painted ones: white over white adds nothing, so the
    // first case leaves one pixel. The blocks cover columns 1 to 6, 8 to 13 and 15 to 19, the last
    // one clipped by the view. Merged into one rectangle they include the unchanged gap columns 7
    // and 14, hence 19 by 7.
    const Case cases[] = {
        {"one pixel of a larger fill changes",
         [](BView* v) {
             v->SetHighColor(kWhite);
             v->FillRect(BRect(0, 0, 9, 9));
             v->SetHighColor(kRed);
             v->FillRect(BRect(4, 4, 4, 4));
         },
         1, 1},
        {"two distant columns stay two",
         [](BView* v) {
             v->SetHighColor(kRed);
             v->StrokeLine(BPoint(1, 0), BPoint(1, 9));
             v->StrokeLine(BPoint(18, 0), BPoint(18, 9));
         },
         2, 20},
        {"blocks with one-pixel gaps go out as one",
         [](BView* v) {
             v->SetHighColor(kRed);
             for (int i = 0; i < 3; i++)
                 v->FillRect(BRect(7 * i + 1, 2, 7 * i + 6, 8));
         },
         1, 19 * 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Redraw(window);
        // Comes after the redraw, so that its own output does not enter the counts.
        ResetPresented(window);
        c.paint(view);
        Pulse(window);
        const PresentCounts counts = Presented(window);
        EXPECT_EQ(counts.presents, 1);
        EXPECT_EQ(counts.rects, c.rects);
        EXPECT_EQ(counts.pixels, c.pixels);
        // Small counts alone could hide a change that was dropped, so the display must also match
        // the window everywhere.
        for (int32 y = 0; y < 30; y++)
            for (int32 x = 0; x < 40; x++)
                ASSERT_EQ(ScreenPixel(window, x, y), Pixel(x, y)) << "at " << x << ", " << y;
    }
}

TEST_F(DrawingTest, ManyScatteredChangesAllReachTheScreen) {
    Redraw(window);
    // A fixed seed repeats the same sequence on each run. The unsigned arithmetic wraps, which is
    // well defined, and the upper bits are reduced to 0 to 19, the view's columns.
    uint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int32((seed >> 16) % 20);
    };
    for (int i = 0; i < 200; i++) {
        // Blue takes the loop index, so no two fills share a colour and painting over an earlier
        // spot still changes it.
        view->SetHighColor(uint8(next() * 12), uint8(next() * 12), uint8(i));
        const int32 x = next(), y = next() % 10;
        view->FillRect(BRect(x, y, x, y));
    }
    Pulse(window);
    for (int32 y = 0; y < 30; y++)
        for (int32 x = 0; x < 40; x++)
            ASSERT_EQ(ScreenPixel(window, x, y), Pixel(x, y)) << "at " << x << ", " << y;
}
