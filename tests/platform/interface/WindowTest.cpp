// The window: its frame, its backing store, its thread, and the display's
// events.
#include "OffscreenFixture.h"

#include <Screen.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace BPrivate::Testing;

namespace {

// Adds nothing to the fixture; the tests below drive the window and the helpers they get from it.
class WindowTest : public OffscreenWindowTest {};

// A window that reports its hooks and its destruction.
class HookWindow : public BWindow {
public:
    // The window writes through deleted as it is destroyed, so the flag has to outlive the window.
    // The answer to QuitRequested is fixed here for the window's whole life.
    HookWindow(bool* deleted, bool agreeToQuit)
        : BWindow(BRect(0, 0, 214, 46), "hooks", B_FLOATING_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
                  B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
          fDeleted(deleted), fAgree(agreeToQuit) {}
    ~HookWindow() override { *fDeleted = true; }

    // The count can be read only while the window lives, which after a close request means only
    // when the answer was false.
    bool QuitRequested() override {
        quitAsked++;
        return fAgree;
    }
    void ScreenChanged(BRect frame, color_space space) override {
        screen = frame;
        this->space = space;
    }

    int quitAsked = 0;
    BRect screen;
    // Starts at a value the test does not expect, so that finding B_RGB32 later proves the hook
    // ran.
    color_space space = B_NO_COLOR_SPACE;

private:
    bool* fDeleted;
    bool fAgree;
};

} // namespace

TEST(WindowConstants, HaveTheValuesTheSystemStores) {
    EXPECT_EQ(B_FLOATING_WINDOW_LOOK, 7);
    EXPECT_EQ(B_NORMAL_WINDOW_FEEL, 0);
    EXPECT_EQ(B_NOT_RESIZABLE | B_NOT_ZOOMABLE, 0x42u);
    EXPECT_EQ(B_CURRENT_WORKSPACE, 0u);
}

TEST_F(WindowTest, TheStoreCoversTheFrameBothEdgesIncluded) {
    // The fixture's own window is ended first, and the new one takes its place in the same member.
    // It is locked again below because the fresh window is used from this thread.
    window->Quit();
    window =
        new BWindow(BRect(0, 0, 214, 46), "sized", B_FLOATING_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    window->Lock();
    EXPECT_EQ(window->InitCheck(), B_OK);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 214, 46));
    // A right edge of 214 and a bottom edge of 46 are themselves inside, so the store is 215 by 47
    // pixels. Column 215 and row 47 are the first ones outside, and they read back with alpha 0.
    EXPECT_EQ(Pixel(214, 46), kWhite);
    EXPECT_EQ(Pixel(215, 46).alpha, 0) << "outside the store";
    EXPECT_EQ(Pixel(214, 47).alpha, 0) << "outside the store";
}

TEST_F(WindowTest, TheFrameKeepsPositionsTheDisplayCannotShow) {
    // The window is 39 wide and 29 high, so the far edges become 1000000 + 39 and -7.5 + 29 =
    // 21.5. A float holds these numbers exactly, which lets the move back land on 0 without
    // rounding.
    window->MoveTo(1000000, -7.5f);
    EXPECT_EQ(window->Frame(), BRect(1000000, -7.5f, 1000039, 21.5f));
    window->MoveBy(-1000000, 7.5f);
    EXPECT_EQ(window->Frame(), BRect(0, 0, 39, 29));
}

TEST_F(WindowTest, ResizeToReplacesTheStoreOrFailsLeavingItAlone) {
    // The view is larger than the window both before and after the resize, so what limits the red
    // is the store and its clipping, not the view's own frame.
    auto* view = new ProbeView(BRect(0, 0, 99, 99));
    view->SetViewColor(kRed);
    window->AddChild(view);

    // Width and height are the distance between the edges: 59 by 9 makes 60 by 10 pixels, with
    // (59, 9) as the last one.
    EXPECT_EQ(window->ResizeTo(59, 9), B_OK);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 59, 9));
    Redraw(window);
    EXPECT_EQ(Pixel(59, 9), kRed) << "the new store is drawn into, clipped anew";
    EXPECT_EQ(Pixel(60, 9).alpha, 0);

    struct Case {
        const char* name;
        float width, height;
    };
    const Case bad[] = {
        {"wider than any store", 1e6f, 10},
        {"taller than any store", 10, 1e9f},
        {"not a number", NAN, 10},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(window->ResizeTo(c.width, c.height), B_OK);
        // Nothing is redrawn between the cases, so the red pixel must still come from the store
        // that was there before the failed call.
        EXPECT_EQ(window->Bounds(), BRect(0, 0, 59, 9));
        EXPECT_EQ(Pixel(59, 9), kRed);
    }
}

TEST_F(WindowTest, SizeLimitsBoundResizing) {
    window->SetSizeLimits(20, 100, 10, 50);
    // A size outside the limits is clamped and still counts as success: 500 comes down to 100, and
    // 5 goes up to 10.
    EXPECT_EQ(window->ResizeTo(500, 5), B_OK);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 100, 10));
    // Equal minimum and maximum leave one possible size. Setting them resizes the window at once,
    // from 100 by 10 to 214 by 46, with no call to ResizeTo.
    window->SetSizeLimits(214, 214, 46, 46);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 214, 46)) << "the window is brought within";
    float minW, maxW, minH, maxH;
    window->GetSizeLimits(&minW, &maxW, &minH, &maxH);
    EXPECT_EQ(minW, 214);
    EXPECT_EQ(maxH, 46);
}

TEST_F(WindowTest, AnImpossibleFrameIsReportedNotFatal) {
    BWindow* broken =
        new BWindow(BRect(0, 0, 1e9f, 10), "huge", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    // The window can still be locked, given views and quit after its setup failed; InitCheck is
    // where the failure shows.
    broken->Lock();
    EXPECT_NE(broken->InitCheck(), B_OK);
    auto* view = new ProbeView(BRect(0, 0, 9, 9));
    broken->AddChild(view);
    // Drawing directly, redrawing and pulsing must all get through without a store to draw into.
    // The count of 0 shows that the view's Draw was not called along the way.
    view->FillRect(view->Bounds());
    Redraw(broken);
    Pulse(broken);
    EXPECT_EQ(view->draws, 0);
    broken->Quit();
}

TEST_F(WindowTest, ACloseIsRefusedOrEndsTheWindow) {
    for (bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "agrees" : "refuses");
        bool deleted = false;
        auto* hooks = new HookWindow(&deleted, agree);
        hooks->Lock();
        CloseRequested(hooks);
        // The flag is a local of the loop, so it can be read even when the window is already gone.
        // After an agreed close, hooks points to a deleted object and must not be touched.
        EXPECT_EQ(deleted, agree);
        if (!deleted) {
            EXPECT_EQ(hooks->quitAsked, 1);
            EXPECT_TRUE(hooks->IsLocked()) << "the caller's lock is left as it was";
            // A refused close leaves the window alive and locked, so the test has to end it.
            hooks->Quit();
        }
    }
}

TEST_F(WindowTest, AScreenChangeReachesTheHook) {
    bool deleted = false;
    auto* hooks = new HookWindow(&deleted, true);
    hooks->Lock();
    ScreenChanged(hooks, BRect(0, 0, 1279, 1023));
    EXPECT_EQ(hooks->screen, BRect(0, 0, 1279, 1023));
    EXPECT_EQ(hooks->space, B_RGB32);
    // The new frame must reach the screen object as well as the hook, since code may ask either.
    EXPECT_EQ(BScreen().Frame(), BRect(0, 0, 1279, 1023));
    hooks->Quit();
    EXPECT_TRUE(deleted);
}

// Show runs the first drawing in the window's own thread, and the pulse
// follows on that thread; the test only waits, boundedly, for both.
TEST(WindowThread, ShowDrawsInTheWindowsThreadAndPulsesFollow) {
    UseOffscreenDisplay(640, 480);
    // Written in the window's thread and read in the test's, under lock. It lives on the test's
    // stack while the view keeps a pointer to it, so the window has to be ended before the test
    // returns.
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::thread::id drawThread;
        int pulses = 0;
        bool lockedInHooks = true;
    } shared;

    class ThreadView : public BView {
    public:
        explicit ThreadView(Shared* shared)
            : BView(BRect(0, 0, 9, 9), "t", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED),
              fShared(shared) {}
        void Draw(BRect) override {
            SetHighColor(kRed);
            FillRect(Bounds());
            std::lock_guard lock(fShared->lock);
            fShared->drawThread = std::this_thread::get_id();
            // The flag starts true and is combined with &=, so one hook called without the
            // window's lock leaves it false for good.
            fShared->lockedInHooks &= Window()->IsLocked();
            fShared->changed.notify_all();
        }
        void Pulse() override {
            std::lock_guard lock(fShared->lock);
            fShared->pulses++;
            fShared->lockedInHooks &= Window()->IsLocked();
            fShared->changed.notify_all();
        }

    private:
        Shared* fShared;
    };

    auto* window =
        new BWindow(BRect(0, 0, 19, 19), "threaded", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    window->Lock();
    window->AddChild(new ThreadView(&shared));
    // The rate is in microseconds, so three pulses take about 15 ms and the ten-second limit below
    // is only for a stalled run. View and rate are both set before Show, while the window is
    // locked.
    window->SetPulseRate(5000);
    window->Unlock();
    window->Show();
    {
        std::unique_lock lock(shared.lock);
        // The wait gives up shared.lock while it sleeps, which is what lets the hooks record their
        // calls.
        EXPECT_TRUE(shared.changed.wait_for(lock, std::chrono::seconds(10),
                                            [&] { return shared.pulses >= 3; }));
        // A default id stands for no thread, so this fails if the pulses came without a drawing
        // before them.
        EXPECT_NE(shared.drawThread, std::thread::id());
        EXPECT_NE(shared.drawThread, std::this_thread::get_id());
        EXPECT_TRUE(shared.lockedInHooks);
    }
    // shared.lock has been released by the end of the block above. Holding it here could deadlock:
    // a hook runs with the window locked and waits for shared.lock, while the test would wait for
    // the window.
    window->Lock();
    // The view covers 0 to 9 in both directions, so (9, 9) is its last pixel and (10, 10) already
    // belongs to the window's background.
    EXPECT_EQ(ScreenPixel(window, 9, 9), kRed) << "the first drawing was presented";
    EXPECT_EQ(ScreenPixel(window, 10, 10), kWhite);
    EXPECT_FALSE(window->IsHidden());
    window->Quit();
}
