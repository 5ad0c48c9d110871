/*
 * Drives the monitor view by hand on a test clock and checks its layout, timing and readouts, then
 * its behaviour when the sensor device cannot be opened. The processor trace has to be set before
 * the view is built, because construction takes the processor count and the first sample from it.
 * Each later tick takes the next sample, and a tick moves no time by itself, so the clock is
 * advanced first wherever an interval matters. The last test puts a busy device at the sensor's
 * path and runs a real application loop to see in which order the alert and the quit request
 * arrive.
 */
#include "MonitorFixture.h"

#include "AlertAnswerer.h"

#include <Application.h>
#include <Message.h>
#include <testing/Alerts.h>
#include <testing/TestDevices.h>

#include <mutex>

using BPrivate::Testing::AdvanceTestClock;
using BPrivate::Testing::SetCpuTrace;

namespace {

TEST_F(MonitorTest, TheViewIsNamedSorvaneFollowsNothingDrawsAndPulses) {
    Build();
    EXPECT_STREQ(view->Name(), "Sorvane");
    EXPECT_EQ(view->ResizingMode(), uint32(B_FOLLOW_NONE));
    EXPECT_EQ(view->Flags(), uint32(B_WILL_DRAW | B_PULSE_NEEDED));
    EXPECT_EQ(view->Frame(), kMonitorFrame);
    EXPECT_EQ(view->ViewColor(), kBlack);
    // The fixture's window is given no pulse rate, so this one comes from attaching the view. At
    // 200000 microseconds, five ticks make one second.
    EXPECT_EQ(window->PulseRate(), 200000);
}

TEST_F(MonitorTest, EachProcessorGetsABarPlacedByTheProcessorCount) {
    struct Case {
        int32 cpus;
        std::vector<BRect> frames;
    };
    const Case cases[] = {
        {1, {BRect(28, 0, 168, 29)}},
        {2, {BRect(28, 0, 168, 14), BRect(28, 15, 168, 29)}},
        // The third bar covers the voltage row; later ones lie below the view.
        {3, {BRect(28, 0, 168, 14), BRect(28, 15, 168, 29), BRect(28, 30, 168, 44)}},
        {5,
         {BRect(28, 0, 168, 14), BRect(28, 15, 168, 29), BRect(28, 30, 168, 44),
          BRect(28, 45, 168, 59), BRect(28, 60, 168, 74)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpus);
        // One sample with an entry for each processor is enough here: its length sets the count,
        // and no tick is delivered.
        SetCpuTrace({std::vector<bigtime_t>(size_t(c.cpus), 0)});
        Build();
        ASSERT_EQ(view->CpuCount(), c.cpus);
        ASSERT_EQ(view->CountChildren(), c.cpus);
        for (int32 i = 0; i < c.cpus; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(view->ChildAt(i), view->Bar(i));
            EXPECT_EQ(view->Bar(i)->Frame(), c.frames[size_t(i)]);
            EXPECT_STREQ(view->Bar(i)->Name(), "CPU Progress Bar");
        }
        Redraw();
        // Each bar's outline is painted over whatever lies under it.
        for (const BRect& frame : c.frames) {
            // The view ends at y 46, so with five processors the bar at 45 is still checked by its
            // top row, while the one at 60 has no pixel to read.
            if (frame.top <= kMonitorFrame.bottom) {
                EXPECT_EQ(BPrivate::Testing::WindowPixel(window, 28, int32(frame.top)), kFrameGrey);
            }
        }
        // Left of the voltage texts: the view colour, unless the third bar's
        // first segment (lit at first) covers it.
        const rgb_color firstSegment = {0, 80, 0, 255};
        EXPECT_EQ(BPrivate::Testing::WindowPixel(window, 29, 38),
                  c.cpus >= 3 ? firstSegment : kBlack);
        // Quitting the window takes the view and its bars with it. The pointer is cleared so that
        // TearDown does not quit the same window again after the last case.
        window->Lock();
        window->Quit();
        window = nullptr;
    }
}

TEST_F(MonitorTest, TheFirstTickMeasuresTheTimeSinceConstructionNotSinceAttachment) {
    // One processor, busy for half of each interval.
    SetCpuTrace({{0}, {500000}, {600000}});
    // Built apart from Attach so that the clock can move between the two: 600000 before attachment
    // and 400000 after it make the 1000000 the first tick must measure.
    ProbedView* built = new ProbedView(kMonitorFrame);
    EXPECT_EQ(built->LastTime(), kStart);
    AdvanceTestClock(600000);
    Attach(built);
    AdvanceTestClock(400000);
    Tick();
    // 500000 busy of 1000000 since construction: 10.2 segments. Measured from
    // attachment it would have been a full bar.
    EXPECT_EQ(view->Bar(0)->Lit(), 10);
    EXPECT_EQ(view->LastTime(), kStart + 1000000);
    AdvanceTestClock(200000);
    Tick();
    // The next interval starts at the first tick: 100000 of 200000.
    EXPECT_EQ(view->Bar(0)->Lit(), 10);
}

TEST_F(MonitorTest, TheSensorIsReadAndTheReadoutsDrawnOnEveryFifthTickOnly) {
    Build();
    EXPECT_EQ(device.reads, 1); // the first reading, at construction
    for (int32 tick = 1; tick <= 15; tick++) {
        SCOPED_TRACE(tick);
        // Cleared before each tick, so that the string holds just the readouts this tick ran.
        view->readouts.clear();
        AdvanceTestClock(200000);
        Tick();
        const bool refresh = tick % 5 == 0;
        // Integer division counts the refreshes: still 1 read at tick 4, 2 at tick 5 and 4 at tick
        // 15.
        EXPECT_EQ(device.reads, 1 + tick / 5);
        EXPECT_EQ(view->readouts, refresh ? "TFV" : "");
        EXPECT_EQ(view->TickCount(), tick % 5);
    }
}

TEST_F(MonitorTest, AFullRedrawBetweenRefreshesShowsTheValuesReadLastWithoutReadingTheDevice) {
    Build();
    // The typical report: 40, 30 and 50 degrees.
    const std::vector<ExpectedText> first = {{"40\xC2\xB0", {2, 12}, {75, 240, 75, 255}},
                                             {"30\xC2\xB0", {2, 27}, {45, 190, 165, 255}},
                                             {"50\xC2\xB0", {2, 42}, {165, 120, 45, 255}}};
    const std::vector<ExpectedText> second = {{"22\xC2\xB0", {2, 12}, {21, 150, 237, 255}},
                                              {"58\xC2\xB0", {2, 27}, {237, 24, 21, 255}},
                                              {"33\xC2\xB0", {2, 42}, {54, 205, 138, 255}}};
    Redraw();
    EXPECT_TRUE(ShowsTexts(kTempArea, Region(kTempArea), first));

    // The temperatures are the tenth to twelfth values, 58, 22 and 33. The top row shows the
    // second of them and the middle row the first, hence 22, 58, 33 in the expected texts.
    device.SetReport(ReportText({"125", "125", "125", "187", "200", "37", "45", "125", "282", "58",
                                 "22", "33", "135", "225", "255"}));
    for (int32 tick = 1; tick <= 10; tick++) {
        SCOPED_TRACE(tick);
        AdvanceTestClock(200000);
        Tick();
        // The redraw at tick 3 comes while the device already holds the new report but the view
        // has not read it, so the old values must be painted again. The one at tick 7 must repeat
        // the new values.
        if (tick == 3 || tick == 7)
            Redraw();
        EXPECT_TRUE(ShowsTexts(kTempArea, Region(kTempArea), tick < 5 ? first : second));
        EXPECT_EQ(device.reads, 1 + tick / 5);
    }
}

TEST_F(MonitorTest, AProcessorMissingFromASampleKeepsItsBarAsItWas) {
    // The last sample has one entry for two processors, so the second tick has nothing to give the
    // second bar.
    SetCpuTrace({{0, 0}, {100000, 150000}, {180000}});
    Build();
    AdvanceTestClock(200000);
    Tick();
    EXPECT_EQ(view->Bar(1)->PrevActive(), 150000);
    // After 150000 busy of 200000 the bar is about three quarters lit, so a bar emptied by the
    // short sample would show up as a change.
    const int32 lit = view->Bar(1)->Lit();
    AdvanceTestClock(200000);
    Tick();
    EXPECT_EQ(view->Bar(0)->PrevActive(), 180000);
    EXPECT_EQ(view->Bar(1)->PrevActive(), 150000);
    EXPECT_EQ(view->Bar(1)->Lit(), lit);
}

// A sensor device that is there but already in use.
class BusyDevice : public BPrivate::Testing::TestDevice {
public:
    // Takes the path the view opens for its sensor. The registration holds a plain pointer to this
    // object, so the destructor has to withdraw it.
    BusyDevice() { BPrivate::Testing::PublishTestDevice(ReportDevice::kPath, this); }
    ~BusyDevice() override { BPrivate::Testing::UnpublishTestDevice(ReportDevice::kPath); }
    status_t Open(uint32) override { return B_BUSY; }
    // Counts calls so that the test can prove a refused open is not followed by a read.
    ssize_t Read(int64, void*, size_t) override {
        reads++;
        return 0;
    }
    int reads = 0;
};

// An application that notes the messages it handles, in their order.
class NotingApp : public BApplication {
public:
    NotingApp() : BApplication("application/x-vnd.Sorvane-ViewTest") {}
    // Notes the message before handling it, so even the one that ends the loop is recorded. The
    // lock is needed because another thread polls Handled() while the loop runs, and it is
    // released before the message is dispatched.
    void DispatchMessage(BMessage* message, BHandler* handler) override {
        {
            std::lock_guard guard(fLock);
            fHandled.push_back(message->what);
        }
        if (message->what == kGiveUp)
            Quit();
        else
            BApplication::DispatchMessage(message, handler);
    }
    // Agreeing lets a B_QUIT_REQUESTED message end Run() without the give-up message.
    bool QuitRequested() override { return true; }
    std::vector<uint32> Handled() {
        std::lock_guard guard(fLock);
        return fHandled;
    }

    static constexpr uint32 kAlertSeen = 'alrt';
    static constexpr uint32 kGiveUp = 'gvup';

private:
    std::mutex fLock;
    std::vector<uint32> fHandled;
};

TEST_F(MonitorTest, WithoutTheSensorTheStopAlertIsAnsweredBeforeTheQuitRequestAndNoBarsExist) {
    BusyDevice busy;
    NotingApp app;
    // Started before the view is built, since the constructor raises the alert and waits for its
    // answer. The callback posts a marker into the same queue that receives the quit request, so
    // the queue's order shows which came first.
    auto answer = AnswerAlert(
        0, [&app](const BPrivate::Testing::AlertInfo&) { app.PostMessage(NotingApp::kAlertSeen); });
    ProbedView* built = new ProbedView(kMonitorFrame);
    const auto alert = answer.get();

    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Error");
    EXPECT_EQ(alert->text, "LM78 driver not present or already in use!");
    ASSERT_EQ(alert->buttons.size(), 1u);
    EXPECT_EQ(alert->buttons[0].label, "Quit");
    EXPECT_EQ(alert->type, B_STOP_ALERT);

    // The application handles what was posted, in order; a request that never
    // came is given up on.
    auto giveUp = std::async(std::launch::async, [&app] {
        // Waits at most 50 times 100000 microseconds, five seconds, for both messages. Without the
        // give-up message a missing quit request would leave Run() waiting forever.
        for (int i = 0; i < 50 && app.Handled().size() < 2; i++)
            snooze(100000);
        app.PostMessage(NotingApp::kGiveUp);
    });
    app.Run();
    giveUp.get();
    const std::vector<uint32> handled = app.Handled();
    // At least two, not exactly two, because the give-up message may be recorded as a third.
    ASSERT_GE(handled.size(), 2u);
    EXPECT_EQ(handled[0], NotingApp::kAlertSeen);
    EXPECT_EQ(handled[1], uint32(B_QUIT_REQUESTED));

    EXPECT_EQ(built->CpuCount(), 0);
    EXPECT_FALSE(built->HasBarArray());
    EXPECT_EQ(built->CountChildren(), 0);
    // The view colour stays the platform's default.
    EXPECT_EQ(built->ViewColor(), (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(built->LastTime(), kStart);

    // Until the application quits, the view draws the reader's values from
    // before any report, and its ticks neither read the sensor nor redraw.
    Attach(built);
    Redraw();
    // Zero degrees lies below the colour ramp's start at 20, so all three rows take its coldest
    // colour.
    EXPECT_TRUE(ShowsTexts(kTempArea, Region(kTempArea),
                           {{"0\xC2\xB0", {2, 12}, {15, 140, 255, 255}},
                            {"0\xC2\xB0", {2, 27}, {15, 140, 255, 255}},
                            {"0\xC2\xB0", {2, 42}, {15, 140, 255, 255}}}));
    EXPECT_TRUE(ShowsTexts(kFanArea, Region(kFanArea), {}));
    EXPECT_TRUE(ShowsTexts(kVoltArea, Region(kVoltArea),
                           {{"0.0v", {30, 42}, kLabelGrey},
                            {"0.00v", {65, 42}, kLabelGrey},
                            {"0.00v", {100, 42}, kLabelGrey},
                            {"0.0v", {135, 42}, kLabelGrey}}));
    // The redraw above ran the readouts, so their notes are dropped before the ticks are judged.
    view->readouts.clear();
    for (int32 tick = 1; tick <= 10; tick++) {
        AdvanceTestClock(200000);
        Tick();
    }
    EXPECT_EQ(view->readouts, "");
    // The ticks still move the time forward, ten periods in all, even though they refresh nothing.
    EXPECT_EQ(view->LastTime(), kStart + 10 * 200000);
    EXPECT_EQ(busy.reads, 0);
}

} // namespace
