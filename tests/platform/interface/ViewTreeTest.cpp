// The view tree: attachment, the full redraw and its order, pulses.
#include "OffscreenFixture.h"

#include <string>
#include <vector>

using namespace BPrivate::Testing;

namespace {

// Logs its hooks into a shared list, by name.
class LoggingView : public BView {
public:
    LoggingView(BRect frame, const char* name, std::vector<std::string>* log,
                uint32 flags = B_WILL_DRAW)
        : BView(frame, name, B_FOLLOW_NONE, flags), fLog(log) {}
    ~LoggingView() override { fLog->push_back(std::string("deleted ") + Name()); }

    void AttachedToWindow() override { fLog->push_back(std::string("attached ") + Name()); }
    void DetachedFromWindow() override { fLog->push_back(std::string("detached ") + Name()); }
    void Draw(BRect) override {
        // What the platform cleared must already be there when Draw runs.
        const rgb_color under = ViewPixel(this, 0, 0);
        // Reads the view's own corner pixel, so a view whose corner lies under a child or outside
        // the window cannot use this check.
        fLog->push_back(std::string("draw ") + Name() +
                        (under == ViewColor() ? " on its colour" : " on something else"));
    }
    void Pulse() override { fLog->push_back(std::string("pulse ") + Name()); }

private:
    // Not owned. The destructor writes to it too, so the list must outlive each view.
    std::vector<std::string>* fLog;
};

class ViewTreeTest : public OffscreenWindowTest {
protected:
    // Outlives the window, whose views log into it until TearDown.
    std::vector<std::string> log;
};

} // namespace

TEST_F(ViewTreeTest, ANewViewIsWhiteOnWhiteWithABlackPen) {
    BView view(BRect(0, 0, 9, 9), "v", B_FOLLOW_NONE, B_WILL_DRAW);
    EXPECT_EQ(view.ViewColor(), kWhite);
    EXPECT_EQ(view.HighColor(), kBlack);
    EXPECT_EQ(view.LowColor(), kWhite);
    EXPECT_EQ(view.Bounds(), BRect(0, 0, 9, 9));
}

TEST_F(ViewTreeTest, BoundsStartAtTheViewsOwnTopLeft) {
    BView* view = new BView(BRect(28, 15, 168, 29), "v", B_FOLLOW_NONE, 0);
    window->AddChild(view);
    EXPECT_EQ(view->Frame(), BRect(28, 15, 168, 29));
    // The size carries over: 168 - 28 is 140 and 29 - 15 is 14. The view reaches far beyond the 40
    // pixel window, yet its bounds are not clipped.
    EXPECT_EQ(view->Bounds(), BRect(0, 0, 140, 14));
    EXPECT_EQ(view->Window(), window);
}

TEST_F(ViewTreeTest, AttachingAndRemovingRunTheHooksParentFirst) {
    auto* parent = new LoggingView(BRect(0, 0, 19, 19), "parent", &log);
    auto* child = new LoggingView(BRect(0, 0, 9, 9), "child", &log);
    auto* second = new LoggingView(BRect(10, 0, 19, 9), "second", &log);
    // The tree is built before it meets the window, so that one AddChild has to attach all three
    // views.
    parent->AddChild(child);
    parent->AddChild(second);
    EXPECT_TRUE(log.empty()) << "no hook runs before the tree reaches a window";
    EXPECT_EQ(child->Window(), nullptr);

    window->AddChild(parent);
    EXPECT_EQ(log,
              (std::vector<std::string>{"attached parent", "attached child", "attached second"}));
    EXPECT_EQ(parent->CountChildren(), 2);
    EXPECT_EQ(parent->ChildAt(1), second);
    EXPECT_EQ(parent->ChildAt(2), nullptr);
    EXPECT_EQ(child->Parent(), parent);
    EXPECT_EQ(window->CountChildren(), 1);
    EXPECT_EQ(window->ChildAt(0), parent);

    log.clear();
    EXPECT_TRUE(parent->RemoveChild(child));
    // The child has already left, so a second removal reports failure and runs no hook, as the log
    // below confirms.
    EXPECT_FALSE(parent->RemoveChild(child));
    EXPECT_EQ(log, (std::vector<std::string>{"detached child"}));
    EXPECT_EQ(child->Window(), nullptr);
    EXPECT_EQ(child->Parent(), nullptr);
    // A removed view belongs to the caller again; the window's end would no longer delete it.
    delete child;

    log.clear();
    // Quits here instead of in TearDown, so the log can still be checked. The pointer is then
    // cleared to keep TearDown from quitting a second time.
    window->Quit();
    window = nullptr;
    // Both views are detached before either is deleted. The parent logs its deletion first because
    // its destructor body runs before the base class deletes the children.
    EXPECT_EQ(log, (std::vector<std::string>{"detached parent", "detached second", "deleted parent",
                                             "deleted second"}));
}

TEST_F(ViewTreeTest, AFullRedrawClearsEachViewThenDrawsParentBeforeChildren) {
    auto* parent = new LoggingView(BRect(2, 2, 31, 21), "parent", &log);
    parent->SetViewColor(kBlue);
    auto* child = new LoggingView(BRect(4, 4, 13, 13), "child", &log);
    child->SetViewColor(kRed);
    // No B_WILL_DRAW: cleared to its colour, but never asked to draw.
    auto* plain = new LoggingView(BRect(20, 4, 25, 9), "plain", &log, 0);
    plain->SetViewColor(kBlack);
    parent->AddChild(child);
    parent->AddChild(plain);
    window->AddChild(parent);
    // Drops the attach entries, leaving only what the redraw logs.
    log.clear();

    Redraw(window);
    // The exact list also proves that the plain view was not asked to draw.
    EXPECT_EQ(log,
              (std::vector<std::string>{"draw parent on its colour", "draw child on its colour"}));
    EXPECT_EQ(Pixel(0, 0), kWhite);
    EXPECT_EQ(Pixel(2, 2), kBlue);
    EXPECT_EQ(Pixel(31, 21), kBlue);
    // The child's frame is relative to its parent, so it covers 2 + 4 = 6 to 2 + 13 = 15 in the
    // window. Pixel 15 is its last red one, and 16 shows the parent's blue again.
    EXPECT_EQ(Pixel(6, 6), kRed);
    EXPECT_EQ(Pixel(15, 15), kRed);
    EXPECT_EQ(Pixel(16, 16), kBlue);
    EXPECT_EQ(Pixel(22, 6), kBlack);
    EXPECT_EQ(Pixel(32, 22), kWhite);
}

TEST_F(ViewTreeTest, DrawIsToldTheVisiblePartOfTheView) {
    auto* view = new ProbeView(BRect(30, 20, 59, 39));
    window->AddChild(view);
    Redraw(window);
    EXPECT_EQ(view->draws, 1);
    // The window is 40 by 30: only columns 0 to 9, rows 0 to 9 can be seen.
    EXPECT_EQ(view->lastUpdate, BRect(0, 0, 9, 9));

    // Lies wholly outside the 40 by 30 window, unlike the first view, which shows a corner.
    auto* hidden = new ProbeView(BRect(50, 50, 59, 59));
    window->AddChild(hidden);
    Redraw(window);
    EXPECT_EQ(hidden->draws, 0) << "a view that cannot be seen is not drawn";
}

TEST_F(ViewTreeTest, APulseReachesOnlyViewsThatAskForIt) {
    auto* ticking = new LoggingView(BRect(0, 0, 9, 9), "ticking", &log, B_PULSE_NEEDED);
    auto* quiet = new LoggingView(BRect(0, 0, 9, 9), "quiet", &log, B_WILL_DRAW);
    // Sits inside a view that does not want pulses, so a walk that stopped at the quiet view would
    // miss it.
    auto* inner = new LoggingView(BRect(0, 0, 4, 4), "inner", &log, B_PULSE_NEEDED);
    quiet->AddChild(inner);
    window->AddChild(ticking);
    window->AddChild(quiet);
    log.clear();

    Pulse(window);
    Pulse(window);
    // Each pulse visits the tree in order. The quiet view would log any Draw as well, so the exact
    // list shows that pulsing does not redraw it.
    EXPECT_EQ(log, (std::vector<std::string>{"pulse ticking", "pulse inner", "pulse ticking",
                                             "pulse inner"}));
}
