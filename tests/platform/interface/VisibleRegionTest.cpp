// What of a view its drawing calls may touch: its bounds, within its parent's
// visible region, less its children's frames, a later sibling covering an
// earlier one; also outside Draw, and after the tree changes.
#include "OffscreenFixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace BPrivate::Testing;

namespace {

constexpr int32 kWidth = 40;
constexpr int32 kHeight = 30;
constexpr rgb_color kGreen = {0, 160, 0, 255};
constexpr rgb_color kYellow = {255, 255, 0, 255};
constexpr rgb_color kGrey = {120, 120, 120, 255};
// Paints pixel by pixel rather than by rows.
constexpr pattern kStipple = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

// Where a view's (0, 0) lies in its window, from the frames.
BPoint OriginOf(const BView* view) {
    BPoint origin(0, 0);
    for (; view != nullptr; view = view->Parent())
        origin = origin + view->Frame().LeftTop();
    return origin;
}

// The view that shows a window pixel, worked out from the frames alone: the
// last child that holds the pixel takes it from its parent, and nothing
// shows outside the parent's bounds.
const BView* Shows(const BView* view, BPoint origin, int32 x, int32 y) {
    const BRect frame = view->Frame().OffsetByCopy(origin.x, origin.y);
    if (x < frame.left || x > frame.right || y < frame.top || y > frame.bottom)
        return nullptr;
    for (int32 i = view->CountChildren(); i-- > 0;) {
        if (const BView* shown = Shows(view->ChildAt(i), frame.LeftTop(), x, y))
            return shown;
    }
    return view;
}

// A tree of overlapping views in a 40 by 30 window:
//   parent (2, 2)-(31, 21), blue
//     first (2, 2)-(11, 11), red, holding inner (2, 2)-(5, 5), black
//     second (8, 8)-(17, 17), green: a later sibling over first's corner
//     hanging (25, 15)-(40, 30), grey: mostly outside the parent
class VisibleRegionTest : public OffscreenWindowTest {
protected:
    void SetUp() override {
        OffscreenWindowTest::SetUp();
        parent = Make(BRect(2, 2, 31, 21), kBlue);
        first = Make(BRect(2, 2, 11, 11), kRed);
        inner = Make(BRect(2, 2, 5, 5), kBlack);
        second = Make(BRect(8, 8, 17, 17), kGreen);
        hanging = Make(BRect(25, 15, 40, 30), kGrey);
        first->AddChild(inner);
        parent->AddChild(first);
        parent->AddChild(second);
        parent->AddChild(hanging);
        window->AddChild(parent);
        Redraw(window);
    }

    BView* Make(BRect frame, rgb_color colour) {
        BView* view = new BView(frame, "view", B_FOLLOW_NONE, B_WILL_DRAW);
        view->SetViewColor(colour);
        return view;
    }

    const BView* ShownAt(int32 x, int32 y) { return Shows(parent, BPoint(0, 0), x, y); }

    std::vector<rgb_color> Picture() {
        return ReadRegion(window, BRect(0, 0, kWidth - 1, kHeight - 1));
    }

    // Runs paint on view with yellow as its high colour, then checks every
    // pixel of the window: only pixels the view shows may change, and those
    // for which covers is true must turn yellow.
    void ExpectOnlyItsOwnPixels(BView* view, const std::function<void(BView*)>& paint,
                                const std::function<bool(int32, int32)>& covers) {
        const std::vector<rgb_color> before = Picture();
        view->SetHighColor(kYellow);
        view->SetLowColor(kYellow);
        paint(view);
        const std::vector<rgb_color> after = Picture();
        const BPoint origin = OriginOf(view);
        bool changedAny = false;
        for (int32 y = 0; y < kHeight; y++) {
            for (int32 x = 0; x < kWidth; x++) {
                const size_t at = size_t(y * kWidth + x);
                const bool own = ShownAt(x, y) == view;
                changedAny |= after[at] != before[at];
                if (!own) {
                    ASSERT_EQ(after[at], before[at]) << "ink at " << x << ", " << y;
                } else if (covers(x - int32(origin.x), y - int32(origin.y))) {
                    ASSERT_EQ(after[at], kYellow) << "not painted at " << x << ", " << y;
                }
            }
        }
        EXPECT_TRUE(changedAny) << "the call painted nothing at all";
    }

    BView* parent = nullptr;
    BView* first = nullptr;
    BView* inner = nullptr;
    BView* second = nullptr;
    BView* hanging = nullptr;
};

} // namespace

TEST_F(VisibleRegionTest, AFullRedrawShowsEachPixelInTheColourOfTheViewOnTop) {
    for (int32 y = 0; y < kHeight; y++) {
        for (int32 x = 0; x < kWidth; x++) {
            const BView* shown = ShownAt(x, y);
            ASSERT_EQ(Pixel(x, y), shown != nullptr ? shown->ViewColor() : kWhite)
                << "at " << x << ", " << y;
        }
    }
}

TEST_F(VisibleRegionTest, EveryDrawingCallOutsideDrawTouchesOnlyTheViewsVisibleRegion) {
    struct Call {
        const char* name;
        std::function<void(BView*)> paint;
        // Which of the view's own pixels the call must paint where they show.
        std::function<bool(int32, int32)> covers;
    };
    const auto all = [](int32, int32) { return true; };
    const Call calls[] = {
        {"FillRect of the bounds", [](BView* v) { v->FillRect(v->Bounds()); }, all},
        {"FillRect far beyond the bounds", [](BView* v) { v->FillRect(BRect(-50, -50, 90, 90)); },
         all},
        {"FillRect with a stipple", [](BView* v) { v->FillRect(v->Bounds(), kStipple); }, all},
        {"StrokeRect of the bounds", [](BView* v) { v->StrokeRect(v->Bounds()); },
         [](int32 x, int32 y) { return x == 0 || y == 0; }},
        {"a vertical StrokeLine", [](BView* v) { v->StrokeLine(BPoint(2, -5), BPoint(2, 40)); },
         [](int32 x, int32) { return x == 2; }},
        {"a diagonal StrokeLine", [](BView* v) { v->StrokeLine(BPoint(0, 0), BPoint(40, 40)); },
         [](int32 x, int32 y) { return x == y; }},
        {"DrawString", [](BView* v) { v->DrawString("MMMMMMMM", BPoint(0, 3)); },
         [](int32, int32) { return false; }},
    };
    BView* const views[] = {parent, first, inner, second, hanging};
    const char* const names[] = {"parent", "first", "inner", "second", "hanging"};
    for (const Call& call : calls) {
        for (size_t i = 0; i < std::size(views); i++) {
            SCOPED_TRACE(std::string(call.name) + " in " + names[i]);
            Redraw(window);
            ExpectOnlyItsOwnPixels(views[i], call.paint, call.covers);
        }
    }
}

TEST_F(VisibleRegionTest, TheRegionsFollowChildrenAddedAndRemovedLater) {
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    BView* late = nullptr;
    const Step steps[] = {
        {"a child added to a shown view",
         [&] { first->AddChild(late = Make(BRect(5, 5, 8, 8), kGrey)); }},
        {"the later sibling removed", [&] { parent->RemoveChild(second); }},
        {"the added child removed again", [&] { first->RemoveChild(late); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        Redraw(window);
        for (BView* view : {parent, first, inner}) {
            SCOPED_TRACE(view == parent ? "parent" : view == first ? "first" : "inner");
            ExpectOnlyItsOwnPixels(
                view, [](BView* v) { v->FillRect(v->Bounds()); },
                [](int32, int32) { return true; });
        }
    }
    delete second;
    delete late;
}

TEST_F(VisibleRegionTest, AViewWithNothingVisibleReturnsBeforeItsCallsReachTheCanvas) {
    // Inside its parent's frame, but below the window's last row.
    BView* below = Make(BRect(0, 40, 9, 49), kRed);
    // Wholly covered by a later sibling.
    BView* covered = Make(BRect(0, 0, 3, 3), kRed);
    second->AddChild(covered);
    second->AddChild(Make(BRect(0, 0, 5, 5), kGrey));
    parent->AddChild(below);
    DrawingRecorder recorder(window);
    Redraw(window);
    for (BView* view : {below, covered}) {
        view->SetHighColor(kYellow);
        view->FillRect(view->Bounds());
        view->StrokeRect(view->Bounds());
        view->StrokeLine(BPoint(0, 0), BPoint(3, 3));
        view->DrawString("0", BPoint(0, 3));
    }
    for (const DrawingCall& call : recorder.Calls()) {
        EXPECT_NE(call.view, below);
        EXPECT_NE(call.view, covered);
    }
    EXPECT_FALSE(recorder.Calls().empty());
}
