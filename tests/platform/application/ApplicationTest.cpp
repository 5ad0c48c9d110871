#include <Application.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <testing/Offscreen.h>

#include "app/WindowRegistry.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A looper that stands in for a window: registered like one, answering
// QuitRequested as told and counting how often it was asked.
class FakeWindow : public BLooper {
public:
    FakeWindow(bool agree, std::atomic<int>* asked, std::atomic<bool>* deleted)
        : fAgree(agree), fAsked(asked), fDeleted(deleted) {
        BPrivate::RegisterWindow(this);
    }
    ~FakeWindow() override {
        // Before the window leaves the registry: once it has, Run may return
        // and the test's flag go out of scope while this thread still runs.
        *fDeleted = true;
        BPrivate::UnregisterWindow(this);
    }
    bool QuitRequested() override {
        EXPECT_TRUE(IsLocked());
        EXPECT_NE(std::this_thread::get_id(), mainThread);
        (*fAsked)++;
        return fAgree;
    }

    std::thread::id mainThread = std::this_thread::get_id();

private:
    bool fAgree;
    std::atomic<int>* fAsked;
    std::atomic<bool>* fDeleted;
};

// Runs the application loop on a helper thread with a bounded wait, so a
// test that fails to quit does not hang the suite.
bool RunsToQuit(BApplication& app, std::chrono::milliseconds limit = 5000ms) {
    std::atomic<bool> done{false};
    std::thread runner([&] {
        app.Run();
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    const bool quit = done;
    if (!quit)
        app.Quit();
    runner.join();
    return quit;
}

// Every application here runs on an offscreen display, installed before the
// application object is built.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { BPrivate::Testing::UseOffscreenDisplay(1024, 768); }
};

} // namespace

TEST_F(ApplicationTest, QuitRequestPostedBeforeRunEndsTheLoop) {
    BApplication app("application/x-vnd.test-app");
    ASSERT_EQ(be_app, &app);
    app.PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(RunsToQuit(app));
}

TEST_F(ApplicationTest, QuitAsksEveryWindowInItsOwnThreadAndWaitsForThemToClose) {
    BApplication app("application/x-vnd.test-app");
    std::atomic<int> askedA{0}, askedB{0};
    std::atomic<bool> deletedA{false}, deletedB{false};
    (new FakeWindow(true, &askedA, &deletedA))->Run();
    (new FakeWindow(true, &askedB, &deletedB))->Run();
    app.PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(RunsToQuit(app));
    EXPECT_EQ(askedA, 1);
    EXPECT_EQ(askedB, 1);
    EXPECT_TRUE(deletedA);
    EXPECT_TRUE(deletedB);
}

// A view whose teardown takes a while, as a view with much to release does;
// it tells when it has finished.
class SlowToDestroyView : public BView {
public:
    explicit SlowToDestroyView(std::atomic<bool>* destroyed)
        : BView(BRect(0, 0, 9, 9), "slow", B_FOLLOW_NONE, 0), fDestroyed(destroyed) {}
    ~SlowToDestroyView() override {
        std::this_thread::sleep_for(100ms);
        *fDestroyed = true;
    }

private:
    std::atomic<bool>* fDestroyed;
};

TEST_F(ApplicationTest, RunReturnsOnlyOnceTheWindowsViewsAreDestroyed) {
    // A host unloads the add-on images of its views after Run returns, so
    // no view may still be running its code then.
    BApplication app("application/x-vnd.test-app");
    std::atomic<bool> destroyed{false};
    auto* window =
        new BWindow(BRect(10, 10, 109, 109), "slow", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    window->AddChild(new SlowToDestroyView(&destroyed));
    window->Show();
    app.PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(RunsToQuit(app));
    EXPECT_TRUE(destroyed) << "Run returned while the window was still being destroyed";
}

// A view that asks the application to quit while its window is being
// destroyed, as a window that closes on its own and then quits the
// application does (a shelf's): the window is no longer one to ask.
class QuitsTheApplicationAsItGoes : public BView {
public:
    explicit QuitsTheApplicationAsItGoes(std::shared_ptr<std::atomic<bool>> destroyed)
        : BView(BRect(0, 0, 9, 9), "quitting", B_FOLLOW_NONE, 0), fDestroyed(std::move(destroyed)) {
    }
    ~QuitsTheApplicationAsItGoes() override {
        be_app->PostMessage(B_QUIT_REQUESTED);
        std::this_thread::sleep_for(100ms);
        *fDestroyed = true;
    }

private:
    std::shared_ptr<std::atomic<bool>> fDestroyed;
};

TEST_F(ApplicationTest, RunWaitsForAWindowThatIsAlreadyClosing) {
    BApplication app("application/x-vnd.test-app");
    auto destroyed = std::make_shared<std::atomic<bool>>(false);
    auto* window = new BWindow(BRect(10, 10, 109, 109), "closing", B_TITLED_WINDOW_LOOK,
                               B_NORMAL_WINDOW_FEEL, 0);
    window->AddChild(new QuitsTheApplicationAsItGoes(destroyed));
    window->Show();
    window->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(RunsToQuit(app));
    EXPECT_TRUE(*destroyed) << "Run returned while the window was still being destroyed";
    // Whatever the outcome, the window is gone before the application is.
    while (BPrivate::CountWindows() > 0 || !*destroyed)
        std::this_thread::sleep_for(1ms);
}

TEST_F(ApplicationTest, AWindowThatRefusesKeepsTheApplicationRunning) {
    BApplication app("application/x-vnd.test-app");
    std::atomic<int> asked{0};
    std::atomic<bool> deleted{false};
    auto* window = new FakeWindow(false, &asked, &deleted);
    window->Run();
    app.PostMessage(B_QUIT_REQUESTED);
    EXPECT_FALSE(RunsToQuit(app, 300ms));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(deleted);
    window->Lock();
    window->Quit();
    EXPECT_TRUE(deleted);
}

TEST_F(ApplicationTest, AWindowAlreadyQuittingIsNotAskedAgain) {
    BApplication app("application/x-vnd.test-app");
    std::atomic<int> asked{0};
    std::atomic<bool> deleted{false};
    auto* window = new FakeWindow(true, &asked, &deleted);
    window->Run();
    // The window closes on its own (as a close box does) and the application
    // is asked to quit at the same moment.
    window->PostMessage(B_QUIT_REQUESTED);
    app.PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(RunsToQuit(app));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(deleted);
}

TEST_F(ApplicationTest, TerminationSignalsBecomeAQuitRequest) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        BApplication app("application/x-vnd.test-app");
        std::atomic<int> asked{0};
        std::atomic<bool> deleted{false};
        (new FakeWindow(true, &asked, &deleted))->Run();
        kill(getpid(), signal);
        EXPECT_TRUE(RunsToQuit(app));
        EXPECT_EQ(asked, 1);
    }
}

// Without a display the program cannot show anything: it says why in one line
// and exits. Each case runs in a fresh process, where no display has been
// installed.
TEST(ApplicationWithoutDisplay, SaysWhyAndExitsWithStatus1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* display;
        const char* message;
    } cases[] = {
        {nullptr, "DISPLAY is not set"},
        {"", "DISPLAY is not set"},
        {":31999", ":31999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display != nullptr ? c.display : "(unset)");
        if (c.display != nullptr)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        EXPECT_EXIT(BApplication("application/x-vnd.test-app"), ::testing::ExitedWithCode(1),
                    c.message);
    }
}
