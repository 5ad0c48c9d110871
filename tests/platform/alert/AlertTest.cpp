/*
 * Drives real alerts on an offscreen display and checks their looks, their answers and how they
 * end. Go() blocks its caller until the alert is answered, so a test either shows the alert with
 * Go(nullptr) and acts on it itself, or has one thread wait in Go() while another clicks, presses
 * a key or posts a quit request. The open alerts are a list shared by the whole process, and many
 * waits expect an exact count, so each test has to see its alerts gone before the next one starts.
 * Waits for an alert or a thread are mostly bounded by kAlertWait, so that a lost answer becomes a
 * failure.
 */
#include "AlertAnswerer.h"

#include <Alert.h>
#include <Application.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <testing/Alerts.h>
#include <testing/Offscreen.h>

#include "text/Font.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

using namespace BPrivate::Testing;

// Lets a failed comparison print colours as numbers. It stands outside the unnamed namespace
// because GoogleTest finds it through the namespace of rgb_color. Alpha is left out, so colours
// that differ only there print alike.
inline std::ostream& operator<<(std::ostream& out, const rgb_color& c) {
    return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

namespace {

constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kStripe = {184, 184, 184, 255};
constexpr rgb_color kStopRed = {204, 20, 20, 255};
constexpr rgb_color kInfoBlue = {40, 92, 204, 255};
constexpr rgb_color kButtonFrame = {120, 120, 120, 255};
// The icon's left-top corner in the alert window, and the widest line.
constexpr int32 kIconLeft = 14;
constexpr int32 kIconTop = 10;
// The search for black text below starts at x 60 and ends at 60 + 250 = 310.
constexpr float kTextWidth = 250;

class AlertTest : public ::testing::Test {
protected:
    // The display has to be in place before a test creates its first window or alert.
    void SetUp() override { UseOffscreenDisplay(1024, 768); }
    void TearDown() override {
        // Whatever a failed test left open is closed, so the next one starts clean.
        for (const AlertInfo& info : OpenAlerts())
            PressAlertKey(info.id, '\n');
        // An alert still closing would be counted by the next test's wait for exactly one.
        WaitForAlertCount(0, kAlertWait);
    }

    // Shows the alert without waiting, and the first alert on screen.
    static AlertInfo Show(BAlert* alert) {
        // With a null invoker Go returns at once, unlike Go() without arguments, so the caller can
        // inspect the alert while it is open.
        EXPECT_EQ(alert->Go(nullptr), B_OK);
        EXPECT_TRUE(WaitForAlertCount(1, kAlertWait));
        std::vector<AlertInfo> open = OpenAlerts();
        // With no alert open this returns a default AlertInfo, since front() of an empty vector is
        // undefined. The checks above are EXPECT because ASSERT only works in functions that
        // return void.
        return open.empty() ? AlertInfo{} : open.front();
    }

    // Takes coordinates from the icon's own corner: (6, 16) reads window pixel (20, 26).
    static rgb_color IconPixel(const AlertInfo& info, int32 x, int32 y) {
        return WindowPixel(info.window, kIconLeft + x, kIconTop + y);
    }
};

// A looper that keeps the messages it receives.
class Inbox : public BLooper {
public:
    // Runs in the looper's thread. The message is copied because the looper deletes the original
    // after dispatching it.
    void MessageReceived(BMessage* message) override {
        std::lock_guard guard(fLock);
        fMessages.push_back(*message);
        fChanged.notify_all();
    }
    // Waits up to kAlertWait and copies out the oldest message, or returns false and leaves the
    // argument alone. The message stays in the list, so a second call gives the same one again.
    bool WaitForMessage(BMessage* message) {
        std::unique_lock guard(fLock);
        // The predicate is tested before sleeping, so a message that came before the call is found
        // at once, and a spurious wake-up goes back to waiting.
        if (!fChanged.wait_for(guard, std::chrono::microseconds(kAlertWait),
                               [this] { return !fMessages.empty(); }))
            return false;
        *message = fMessages.front();
        return true;
    }

private:
    // Guards fMessages, which the looper's thread fills and the test's thread reads.
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<BMessage> fMessages;
};

TEST_F(AlertTest, ShowsItsTitleTextButtonAndIconInAWindowThatCannotBeResized) {
    struct Case {
        alert_type type;
        rgb_color iconBody;
    };
    const Case cases[] = {{B_STOP_ALERT, kStopRed}, {B_INFO_ALERT, kInfoBlue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type == B_STOP_ALERT ? "stop" : "info");
        const AlertInfo info = Show(new BAlert("Error", "Something went wrong.", "Quit", nullptr,
                                               nullptr, B_WIDTH_AS_USUAL, c.type));
        ASSERT_NE(info.window, nullptr);
        EXPECT_EQ(info.title, "Error");
        EXPECT_STREQ(info.window->Title(), "Error");
        EXPECT_EQ(info.text, "Something went wrong.");
        EXPECT_EQ(info.lines, std::vector<std::string>{"Something went wrong."});
        ASSERT_EQ(info.buttons.size(), 1u);
        EXPECT_EQ(info.buttons[0].label, "Quit");
        EXPECT_EQ(info.type, c.type);

        EXPECT_NE(info.window->Flags() & B_NOT_RESIZABLE, 0u);
        float minWidth, maxWidth, minHeight, maxHeight;
        info.window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
        // Equal limits leave the window a single size, besides the flag that forbids resizing.
        EXPECT_EQ(minWidth, maxWidth);
        EXPECT_EQ(minHeight, maxHeight);

        // The icon's body, the white symbol in it, and the band around it.
        EXPECT_EQ(IconPixel(info, 6, 16), c.iconBody);
        EXPECT_EQ(IconPixel(info, 15, 7), kWhite);
        EXPECT_EQ(IconPixel(info, 15, 24), kWhite);
        EXPECT_EQ(IconPixel(info, 0, 0), kStripe);

        // The text's fully covered pixels are exactly black.
        bool textDrawn = false;
        // Smoothed glyph edges blend with the background, so one exactly black pixel anywhere in
        // the text area is enough, and the search stops there.
        for (int32 y = 12; y < 24 && !textDrawn; y++) {
            for (int32 x = 60; x < 310 && !textDrawn; x++)
                textDrawn = WindowPixel(info.window, x, y) == kBlack;
        }
        EXPECT_TRUE(textDrawn);

        // The only button is the default one: a grey frame with a black one inside.
        const BRect frame = info.buttons[0].frame;
        EXPECT_EQ(WindowPixel(info.window, int32(frame.left), int32(frame.top)), kButtonFrame);
        EXPECT_EQ(WindowPixel(info.window, int32(frame.left) + 1, int32(frame.top) + 1), kBlack);

        ASSERT_EQ(ClickAlertButton(info.id, 0), B_OK);
        // The next case's wait for one alert must not count this one.
        ASSERT_TRUE(WaitForAlertCount(0, kAlertWait));
    }
}

TEST_F(AlertTest, StopAndInfoIconsDifferInShape) {
    // A position inside the icon, counted from its left-top corner, and the colour expected there.
    struct Point {
        int32 x, y;
        rgb_color color;
    };
    struct Case {
        alert_type type;
        std::vector<Point> points;
    };
    // The octagon's straight top edge is wider than the disc's, and its
    // sides run straight down where the disc's curve away.
    const Case cases[] = {
        {B_STOP_ALERT, {{9, 0, kStopRed}, {8, 0, kStripe}, {0, 10, kStopRed}, {0, 21, kStopRed}}},
        {B_INFO_ALERT,
         {{10, 0, kStripe}, {12, 0, kInfoBlue}, {0, 16, kInfoBlue}, {0, 10, kStripe}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type == B_STOP_ALERT ? "stop" : "info");
        const AlertInfo info =
            Show(new BAlert("Icon", "t", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, c.type));
        // The point (0, 10) tells the shapes apart by itself: it is body colour for the octagon
        // and still background for the disc.
        for (const Point& p : c.points)
            EXPECT_EQ(IconPixel(info, p.x, p.y), p.color) << p.x << ", " << p.y;
        ClickAlertButton(info.id, 0);
        ASSERT_TRUE(WaitForAlertCount(0, kAlertWait));
    }
}

TEST_F(AlertTest, GoWaitsForTheClickedButtonAndReturnsItsIndex) {
    for (int32 button = 0; button < 3; button++) {
        SCOPED_TRACE(button);
        // Must start before Go(), which blocks this thread until somebody clicks.
        auto answer = AnswerAlert(button);
        BAlert* alert = new BAlert("Choose", "Which one?", "First", "Second", "Third");
        const int32 chosen = alert->Go();
        // Waits for the answering thread to end. The info was copied before the click, so its
        // labels and frames can still be compared though the alert is gone.
        const auto info = answer.get();
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(chosen, button);
        ASSERT_EQ(info->buttons.size(), 3u);
        EXPECT_EQ(info->buttons[0].label, "First");
        EXPECT_EQ(info->buttons[2].label, "Third");
        // The buttons stand left to right in their order, without overlap.
        EXPECT_LT(info->buttons[0].frame.right, info->buttons[1].frame.left);
        EXPECT_LT(info->buttons[1].frame.right, info->buttons[2].frame.left);
        // Go returns once the alert is gone.
        EXPECT_TRUE(OpenAlerts().empty());
    }
}

TEST_F(AlertTest, ReturnAndEnterPressTheDefaultButtonAndOtherKeysDoNothing) {
    struct Case {
        const char* name;
        uint32 key;
        bool presses;
    };
    const Case cases[] = {
        {"Return", '\n', true},
        {"Enter as carriage return", '\r', true},
        {"a letter", 'q', false},
        {"space", ' ', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -2 is no button's index, so a Go() that never stored its result cannot pass for an
        // answer.
        std::atomic<int32> chosen{-2};
        // The last button, index 1, is the default. The click below uses index 0, so the result
        // tells whether the key or the click answered.
        BAlert* alert = new BAlert("Keys", "Press a key.", "No", "Yes");
        // Go() waits in a second thread, which leaves this one free to press the key.
        auto going = std::async(std::launch::async, [&] { chosen = alert->Go(); });
        ASSERT_TRUE(WaitForAlertCount(1, kAlertWait));
        const uint64 id = OpenAlerts().front().id;
        ASSERT_EQ(PressAlertKey(id, c.key), B_OK);
        if (!c.presses) {
            // Answered by a click after the key, so the key had its turn first.
            ASSERT_EQ(ClickAlertButton(id, 0), B_OK);
        }
        // Once the future is ready, the other thread has stored its result and chosen can be
        // compared.
        ASSERT_EQ(going.wait_for(std::chrono::microseconds(kAlertWait)), std::future_status::ready);
        EXPECT_EQ(chosen, c.presses ? 1 : 0);
    }
}

TEST_F(AlertTest, GoWithoutInvokerReturnsAtOnceAndTheAlertDeletesItselfWhenAnswered) {
    const AlertInfo info = Show(new BAlert("About", "Two\nlines", "OK"));
    EXPECT_EQ(info.lines, (std::vector<std::string>{"Two", "lines"}));
    ASSERT_EQ(ClickAlertButton(info.id, 0), B_OK);
    EXPECT_TRUE(WaitForAlertCount(0, kAlertWait));
    // Once gone it can be neither seen nor pressed.
    EXPECT_EQ(ClickAlertButton(info.id, 0), B_BAD_VALUE);
    EXPECT_EQ(PressAlertKey(info.id, '\n'), B_BAD_VALUE);
}

TEST_F(AlertTest, ATestCannotPressAButtonTheAlertDoesNotHave) {
    const AlertInfo info = Show(new BAlert("One", "Only one button.", "OK"));
    // The only valid index is 0, so this tries the one just past it and then the one before it.
    EXPECT_EQ(ClickAlertButton(info.id, 1), B_BAD_VALUE);
    EXPECT_EQ(ClickAlertButton(info.id, -1), B_BAD_VALUE);
    // The refused clicks must also leave the alert open; only the click on button 0 answers it.
    EXPECT_EQ(OpenAlerts().size(), 1u);
    ClickAlertButton(info.id, 0);
}

TEST_F(AlertTest, AnInvokerGetsItsMessageWithTheIndexOfThePressedButton) {
    // On the heap because a looper deletes itself in Quit().
    Inbox* inbox = new Inbox;
    inbox->Run();
    BAlert* alert = new BAlert("Ask", "Go on?", "Stop", "Go on");
    EXPECT_EQ(alert->Go(new BInvoker(new BMessage('answ'), inbox)), B_OK);
    ASSERT_TRUE(WaitForAlertCount(1, kAlertWait));
    ASSERT_EQ(ClickAlertButton(OpenAlerts().front().id, 1), B_OK);

    BMessage received;
    ASSERT_TRUE(inbox->WaitForMessage(&received));
    // A multi-character constant is an int, while what is unsigned, hence the cast.
    EXPECT_EQ(received.what, uint32('answ'));
    // Starts at -1 so that a message without the field cannot look like button 1.
    int32 which = -1;
    EXPECT_EQ(received.FindInt32("which", &which), B_OK);
    EXPECT_EQ(which, 1);
    EXPECT_TRUE(WaitForAlertCount(0, kAlertWait));
    // Quit() has to be called with the looper locked, and the inbox must not be used after it.
    inbox->Lock();
    inbox->Quit();
}

TEST_F(AlertTest, ClosingTheWindowAnswersLikeTheDefaultButton) {
    std::atomic<int32> chosen{-2};
    BAlert* alert = new BAlert("Close", "Close me.", "Cancel", "OK");
    auto going = std::async(std::launch::async, [&] { chosen = alert->Go(); });
    ASSERT_TRUE(WaitForAlertCount(1, kAlertWait));
    // No button is clicked here, so the 1 expected below can only come from the default button,
    // "OK".
    CloseRequested(OpenAlerts().front().window);
    ASSERT_EQ(going.wait_for(std::chrono::microseconds(kAlertWait)), std::future_status::ready);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(OpenAlerts().empty());
}

TEST_F(AlertTest, GoWorksInTheMainThreadBeforeTheApplicationRuns) {
    // The application object exists but Run() is never called, so the alert has to work without
    // the application's message loop.
    BApplication app("application/x-vnd.Sorvane-AlertTest");
    auto answer = AnswerAlert(0);
    BAlert* alert = new BAlert("Error", "Before the loop.", "Quit", nullptr, nullptr,
                               B_WIDTH_AS_USUAL, B_STOP_ALERT);
    EXPECT_EQ(alert->Go(), 0);
    EXPECT_TRUE(answer.get().has_value());
}

// A quit request for the application (a signal's, a lost display's) while
// Go waits before the loop closes the alert as its default button would, and
// stays queued: the loop, once it runs, ends on it.
TEST_F(AlertTest, AQuitRequestForTheApplicationClosesAnAlertThatGoWaitsFor) {
    struct Case {
        const char* name;
        // True puts the request in the queue before Go() starts, so Go() has to notice one that is
        // already waiting.
        bool beforeGo; // posted before the alert is shown
    };
    const Case cases[] = {{"posted while the alert is up", false}, {"posted before Go", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BApplication app("application/x-vnd.Sorvane-AlertTest");
        if (c.beforeGo)
            app.PostMessage(B_QUIT_REQUESTED);
        // In the first case this thread posts once the alert is up; in the second it has nothing
        // to do and ends at once.
        std::thread poster([&] {
            if (!c.beforeGo && WaitForAlertCount(1, kAlertWait))
                app.PostMessage(B_QUIT_REQUESTED);
        });
        int32 chosen = -2;
        BAlert* alert = new BAlert("Error", "Waits for its button.", "Later", "Now", nullptr,
                                   B_WIDTH_AS_USUAL, B_STOP_ALERT);
        // The limit is twice kAlertWait, so the poster can use up its own wait of kAlertWait
        // before this one gives up.
        const bool closed = FinishesWithin([&] { chosen = alert->Go(); }, 2 * kAlertWait);
        // Joined ahead of the ASSERT, which returns from the test on failure: destroying a thread
        // that is still joinable ends the process.
        poster.join();
        ASSERT_TRUE(closed) << "the quit request did not reach the alert";
        EXPECT_EQ(chosen, 1);
        EXPECT_TRUE(OpenAlerts().empty());
        // No second request is posted, so Run() can only return if the first one is still in the
        // queue.
        ASSERT_TRUE(FinishesWithin([&app] { app.Run(); }, 2 * kAlertWait))
            << "the quit request was taken from the application";
    }
}

TEST_F(AlertTest, GoDoesNotDeadlockWhileTheCallerHoldsAnotherWindowsLock) {
    BWindow* window =
        new BWindow(BRect(0, 0, 99, 99), "busy", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    // Showing the window starts its thread, so the lock taken below belongs to a running window.
    window->Show();
    auto answer = AnswerAlert(0);
    int32 chosen = -2;
    // The lock is taken and held by the thread that calls Go(), while the answer comes from a
    // third thread and this one only waits.
    const bool finished = FinishesWithin(
        [&] {
            window->Lock();
            chosen = (new BAlert("Locked", "Asked from a locked window.", "OK"))->Go();
            window->Unlock();
        },
        2 * kAlertWait);
    ASSERT_TRUE(finished);
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(answer.get().has_value());
    // By now the other thread has given up the lock. Quit() needs the window locked and deletes
    // it.
    window->Lock();
    window->Quit();
}

TEST_F(AlertTest, QuittingTheApplicationAnswersAnAlertThatAWindowWaitsFor) {
    // A view whose window waits in Go() when asked.
    class AskingView : public BView {
    public:
        // The view only borrows the pointer, so the atomic has to outlive the window that owns the
        // view.
        explicit AskingView(std::atomic<int32>* answer)
            : BView(BRect(0, 0, 9, 9), "asking", B_FOLLOW_NONE, 0), fAnswer(answer) {}
        // Runs in the window's thread and does not return until the alert is answered. Quitting
        // the application therefore has to answer the alert before this window can finish.
        void MessageReceived(BMessage* message) override {
            if (message->what == 'ask!')
                *fAnswer = (new BAlert("Wait", "Waited for in a window.", "Later", "Now"))->Go();
            else
                BView::MessageReceived(message);
        }

    private:
        std::atomic<int32>* fAnswer;
    };

    BApplication app("application/x-vnd.Sorvane-AlertTest");
    std::atomic<int32> answer{-2};
    BWindow* window =
        new BWindow(BRect(0, 0, 99, 99), "asking", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    AskingView* view = new AskingView(&answer);
    window->AddChild(view);
    window->Show();
    BMessage ask('ask!');
    // Posted with the view as its target, so the handler, and the Go() in it, runs in the window's
    // thread and not in this one.
    window->PostMessage(&ask, view);
    ASSERT_TRUE(WaitForAlertCount(1, kAlertWait));

    app.PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(FinishesWithin([&app] { app.Run(); }, 2 * kAlertWait));
    // The quit request answers with the default button, "Now", which is index 1.
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(OpenAlerts().empty());
    // Quitting has closed the asking window as well, so the test has no window left to quit.
    EXPECT_EQ(app.CountWindows(), 0);
}

TEST_F(AlertTest, TwoAlertsWithoutWaitingAreOpenAtOnceAndAnsweredApart) {
    Show(new BAlert("First", "one", "OK"));
    // Show() is not used for the second alert, because it waits for exactly one on screen and
    // there are now two.
    ASSERT_EQ((new BAlert("Second", "two", "OK"))->Go(nullptr), B_OK);
    ASSERT_TRUE(WaitForAlertCount(2, kAlertWait));
    // The checks rely on the list being in the order the alerts were opened.
    std::vector<AlertInfo> open = OpenAlerts();
    EXPECT_EQ(open[0].title, "First");
    EXPECT_EQ(open[1].title, "Second");
    // The newer alert is answered first, to show that the older one stays open. TearDown closes
    // that one.
    ClickAlertButton(open[1].id, 0);
    ASSERT_TRUE(WaitForAlertCount(1, kAlertWait));
    EXPECT_EQ(OpenAlerts().front().title, "First");
}

TEST_F(AlertTest, TextIsWrappedToTheAlertsWidthAndLineFeedsStartNewLines) {
    BPrivate::Font& font = BPrivate::Font::Default();
    // The widths below are measured with this font, so without it they would mean nothing.
    ASSERT_EQ(font.InitCheck(), B_OK);
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> lines; // empty: only check the width and the words
    };
    const Case cases[] = {
        {"short", "Fits.", {"Fits."}},
        {"line feeds", "one\ntwo\n\nfour", {"one", "two", "", "four"}},
        {"long sentence",
         "LM78 driver not present or already in use, so the monitor cannot read its "
         "temperatures, fans and voltages.",
         {}},
        {"one long word",
         "https://sorvane.example/a/very/long/address/that/cannot/break/at/a/"
         "space/anywhere/in/it",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AlertInfo info = Show(new BAlert("Wrap", c.text, "OK"));
        if (!c.lines.empty()) {
            EXPECT_EQ(info.lines, c.lines);
        }
        std::string joined;
        for (const std::string& line : info.lines) {
            // Holds for the long address too, which has no space to break at and so must be split
            // inside the word.
            EXPECT_LE(font.StringWidth(line.c_str()), kTextWidth) << line;
            joined += line;
        }
        // Wrapping moves text to new lines and loses none of it but the
        // spaces it breaks at.
        std::string expected;
        // For "one\ntwo\n\nfour" this gives "onetwofour", the same as joining the lines "one",
        // "two", "" and "four".
        for (const char* p = c.text; *p != '\0'; p++) {
            if (*p != ' ' && *p != '\n')
                expected += *p;
        }
        // Spaces inside a line survive wrapping, so they are removed here to match expected, which
        // has none.
        std::erase(joined, ' ');
        EXPECT_EQ(joined, expected);
        // The window grows with its lines, and the button stays below them.
        EXPECT_GT(info.buttons[0].frame.top, float(12 + 12 * int32(info.lines.size())));
        EXPECT_LE(info.buttons[0].frame.bottom, info.window->Bounds().bottom);
        ClickAlertButton(info.id, 0);
        ASSERT_TRUE(WaitForAlertCount(0, kAlertWait));
    }
}

} // namespace
