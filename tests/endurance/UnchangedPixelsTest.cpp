// What reaches the display after a message is what differs from what the
// display already shows, and the display always ends up showing the store:
// a picture erased and painted again within one message sends nothing, while
// a change undone in a later message is sent back.
#include <View.h>
#include <Window.h>
#include <testing/Offscreen.h>

#include <gtest/gtest.h>

#include <functional>

using namespace BPrivate::Testing;

namespace {

constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kRed = {255, 0, 0, 255};
constexpr rgb_color kGreen = {0, 160, 0, 255};
constexpr int32 kWidth = 40;
constexpr int32 kHeight = 20;

class UnchangedPixelsTest : public ::testing::Test {
public: // the cases' painters reach the view through the fixture
    void SetUp() override {
        UseOffscreenDisplay(640, 480);
        window = new BWindow(BRect(0, 0, kWidth - 1, kHeight - 1), "pixels", B_TITLED_WINDOW_LOOK,
                             B_NORMAL_WINDOW_FEEL, 0);
        view = new BView(window->Bounds(), "canvas", B_FOLLOW_NONE, B_WILL_DRAW);
        view->SetViewColor(kBlack);
        window->AddChild(view);
        Redraw(window);
        // A picture to erase and repaint: a red bar with a green mark.
        Message([this] { Picture(); });
    }
    void TearDown() override {
        window->Lock();
        window->Quit();
    }

    void Picture() {
        view->SetHighColor(kRed);
        view->FillRect(BRect(2, 2, 30, 8));
        view->SetHighColor(kGreen);
        view->StrokeLine(BPoint(12, 2), BPoint(12, 8));
    }
    void Erase() {
        view->SetHighColor(kBlack);
        view->FillRect(view->Bounds());
    }

    // Paints as a hook would, then presents as the window does after each
    // message; returns what that present sent.
    PresentCounts Message(const std::function<void()>& paint) {
        ResetPresented(window);
        window->Lock();
        paint();
        window->Unlock();
        Pulse(window);
        return Presented(window);
    }

    ::testing::AssertionResult ScreenShowsTheStore() {
        for (int32 y = 0; y < kHeight; y++) {
            for (int32 x = 0; x < kWidth; x++) {
                if (!(ScreenPixel(window, x, y) == WindowPixel(window, x, y)))
                    return ::testing::AssertionFailure()
                           << "the screen differs at " << x << ", " << y;
            }
        }
        return ::testing::AssertionSuccess();
    }

    BWindow* window = nullptr;
    BView* view = nullptr;
};

TEST_F(UnchangedPixelsTest, OnlyWhatDiffersFromTheScreenIsSentAfterAMessage) {
    struct Case {
        const char* name;
        std::function<void(UnchangedPixelsTest*)> paint;
        int32 presents;
        int64 pixels;
    };
    const Case cases[] = {
        {"the picture erased and painted again",
         [](UnchangedPixelsTest* t) {
             t->Erase();
             t->Picture();
         },
         0, 0},
        {"the mark taken off and put back where it stood",
         [](UnchangedPixelsTest* t) {
             t->view->SetHighColor(kRed);
             t->view->StrokeLine(BPoint(12, 2), BPoint(12, 8));
             t->view->SetHighColor(kGreen);
             t->view->StrokeLine(BPoint(12, 2), BPoint(12, 8));
         },
         0, 0},
        {"erased and painted again with the mark one pixel on",
         [](UnchangedPixelsTest* t) {
             t->Erase();
             t->Picture();
             t->view->SetHighColor(kRed);
             t->view->StrokeLine(BPoint(12, 2), BPoint(12, 8));
             t->view->SetHighColor(kGreen);
             t->view->StrokeLine(BPoint(13, 2), BPoint(13, 8));
         },
         // Columns 12 and 13 over the bar's seven rows.
         1, 2 * 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message([this] {
            Erase();
            Picture();
        });
        const PresentCounts sent = Message([&] { c.paint(this); });
        EXPECT_EQ(sent.presents, c.presents);
        EXPECT_EQ(sent.pixels, c.pixels);
        EXPECT_TRUE(ScreenShowsTheStore());
    }
}

TEST_F(UnchangedPixelsTest, AChangeUndoneInALaterMessageIsSentBack) {
    EXPECT_EQ(Message([this] { Erase(); }).presents, 1);
    EXPECT_TRUE(ScreenShowsTheStore());
    EXPECT_EQ(Message([this] { Picture(); }).presents, 1);
    EXPECT_TRUE(ScreenShowsTheStore());
}

TEST_F(UnchangedPixelsTest, AfterAResizeTheNewStoreReachesTheScreen) {
    window->Lock();
    ASSERT_EQ(window->ResizeTo(kWidth - 1 + 8, kHeight - 1), B_OK);
    window->Unlock();
    Redraw(window);
    Message([this] { Picture(); });
    EXPECT_TRUE(ScreenShowsTheStore());
    EXPECT_EQ(Message([this] {
                  Erase();
                  Picture();
              }).presents,
              0);
}

} // namespace
