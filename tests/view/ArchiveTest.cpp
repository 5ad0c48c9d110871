/*
 * Checks how the monitor view is archived and rebuilt, and how it answers messages while it runs.
 * An archive should carry only the base view's state plus two names, so a rebuilt view takes its
 * processor count and sensor values from the machine it wakes on. The CPU trace must therefore be
 * set before a view is built. The MonitorTest cases advance a test clock and tick by hand, while
 * RunningMonitorTest uses the real clock and a shown window, so its tests post messages and wait,
 * with a limit, for the effect.
 */
#include "MonitorFixture.h"

#include "AlertAnswerer.h"

#include <Message.h>
#include <Signature.h>
#include <testing/Alerts.h>

#include <cstring>

using BPrivate::Testing::AdvanceTestClock;
using BPrivate::Testing::SetCpuTrace;

namespace {

// The flattened bytes of a message, to compare two archives whole.
std::vector<char> Bytes(const BMessage& message) {
    std::vector<char> bytes(size_t(message.FlattenedSize()));
    EXPECT_EQ(message.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    return bytes;
}

// Counts the opens of the sensor device, to show that none happened.
class CountingDevice : public ReportDevice {
public:
    using ReportDevice::ReportDevice;
    // Counted before the base is asked, so an open that fails is counted as well.
    status_t Open(uint32 mode) override {
        opens++;
        return ReportDevice::Open(mode);
    }
    int opens = 0;
};

TEST_F(MonitorTest, TheArchiveNamesTheClassAndTheApplicationAndNothingOfTheViewsOwn) {
    TVaxenView monitor(kMonitorFrame);
    BMessage archive;
    ASSERT_EQ(monitor.Archive(&archive, false), B_OK);
    const char* className = nullptr;
    ASSERT_EQ(archive.FindString("class", &className), B_OK);
    EXPECT_STREQ(className, "TVaxenView");
    const char* addOn = nullptr;
    ASSERT_EQ(archive.FindString("add_on", &addOn), B_OK);
    EXPECT_STREQ(addOn, "application/x-vnd.Dravik-Sorvane");
    EXPECT_STREQ(AppSig, "application/x-vnd.Dravik-Sorvane");

    // Without those two fields it is exactly the archive of a plain view in
    // the same platform state: no processor count, time, count of ticks,
    // sensor value or bar history.
    BView plain(kMonitorFrame, "Sorvane", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED);
    // The colours are part of what a view archives. Copying them leaves only fields the monitor
    // adds itself as a possible difference.
    plain.SetViewColor(monitor.ViewColor());
    plain.SetHighColor(monitor.HighColor());
    plain.SetLowColor(monitor.LowColor());
    BMessage expected;
    ASSERT_EQ(plain.Archive(&expected, false), B_OK);
    // The class name differs between the two views, so it goes from both archives; add_on is
    // removed only where the monitor put it.
    expected.RemoveName("class");
    archive.RemoveName("class");
    archive.RemoveName("add_on");
    EXPECT_EQ(Bytes(archive), Bytes(expected));
}

TEST_F(MonitorTest, ArchivingPassesTheDeepFlagOnToTheBase) {
    // The inner list has one entry for each processor, so this view gets two bars and its deep
    // archive two entries in "_views".
    SetCpuTrace({{0, 0}});
    Build();
    BMessage shallow;
    BMessage deep;
    ASSERT_EQ(view->Archive(&shallow, false), B_OK);
    ASSERT_EQ(view->Archive(&deep, true), B_OK);
    type_code type;
    int32 children = 0;
    EXPECT_EQ(shallow.GetInfo("_views", &type), B_NAME_NOT_FOUND);
    ASSERT_EQ(deep.GetInfo("_views", &type, &children), B_OK);
    EXPECT_EQ(children, 2);
    EXPECT_TRUE(deep.HasData("add_on", B_STRING_TYPE));
    EXPECT_EQ(view->Archive(nullptr, true), B_BAD_VALUE);
}

TEST_F(MonitorTest, InstantiatingAnotherClassGivesNullWithoutOpeningTheDevice) {
    CountingDevice counting(TypicalReport());
    BMessage otherClass;
    otherClass.AddString("class", "BView");
    otherClass.AddString("add_on", AppSig);
    BMessage longerName;
    // This name begins with the right class name, so a comparison of the prefix alone would
    // wrongly accept it.
    longerName.AddString("class", "TVaxenViewer");
    BMessage noClass;
    noClass.AddString("add_on", AppSig);
    struct Case {
        const char* name;
        BMessage* archive;
    };
    const Case cases[] = {
        {"another class", &otherClass},
        {"a longer name", &longerName},
        {"no class", &noClass},
        {"no archive", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVaxenView::Instantiate(c.archive), nullptr);
        EXPECT_EQ(counting.opens, 0);
        EXPECT_TRUE(BPrivate::Testing::OpenAlerts().empty());
    }
}

TEST_F(MonitorTest, AReconstitutedViewHasABarForEachProcessorOfTheMachineItRunsOn) {
    // The archive is made with one processor and brought back with two. It is a deep one and so
    // holds a bar of its own: if that came back beside the new ones, there would be three
    // children, not two.
    SetCpuTrace({{0}});
    BMessage archive;
    {
        TVaxenView monitor(kMonitorFrame);
        ASSERT_EQ(monitor.CountChildren(), 1);
        ASSERT_EQ(monitor.Archive(&archive, true), B_OK);
    }

    SetCpuTrace({{0, 0}});
    // Taken after the first monitor was built, so that only the reading made by Instantiate is
    // counted.
    const int readsBefore = device.reads;
    BArchivable* object = TVaxenView::Instantiate(&archive);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(dynamic_cast<TVaxenView*>(object), nullptr);
    TVaxenView* reconstituted = static_cast<TVaxenView*>(object);
    EXPECT_STREQ(reconstituted->Name(), "Sorvane");
    EXPECT_EQ(reconstituted->Frame(), kMonitorFrame);
    EXPECT_EQ(reconstituted->CountChildren(), 2);
    // The bars stand 15 apart: the first runs from 0 to 14 and the second from 15 to 29.
    EXPECT_EQ(reconstituted->ChildAt(0)->Frame(), BRect(28, 0, 168, 14));
    EXPECT_EQ(reconstituted->ChildAt(1)->Frame(), BRect(28, 15, 168, 29));
    EXPECT_EQ(device.reads, readsBefore + 1);
    // The object belongs to the caller and was never attached to a window, so the test deletes it.
    delete reconstituted;

    // The values read at once show at once, and the fifth tick reads again.
    Attach(new ProbedView(&archive));
    Redraw();
    EXPECT_TRUE(
        ShowsTexts(kFanArea, Region(kFanArea),
                   {{"5000rpm", {170, 12}, kLabelGrey}, {"3000rpm", {170, 27}, kLabelGrey}}));
    // Counted after the build and redraw, which leaves out the reading made at construction.
    const int readsAfterBuild = device.reads;
    // Five steps of 200000 microseconds make one second, and over all of them just one more
    // reading is expected.
    for (int32 tick = 1; tick <= 5; tick++) {
        AdvanceTestClock(200000);
        Tick();
    }
    EXPECT_EQ(device.reads, readsAfterBuild + 1);
}

// The window runs on its own, in real time, as it does on screen.
class RunningMonitorTest : public MonitorTest {
protected:
    // The real clock is chosen before the view is built. Show comes last, because from then on the
    // window's own thread works on the view.
    void SetUp() override {
        MonitorTest::SetUp();
        BPrivate::Testing::UseRealClock();
        Build();
        window->Show();
    }
    // A test may end with its box still open, as the last one here does. The boxes are closed and
    // waited for before the base fixture takes down what they were opened from.
    void TearDown() override {
        for (const BPrivate::Testing::AlertInfo& info : BPrivate::Testing::OpenAlerts())
            BPrivate::Testing::ClickAlertButton(info.id, 0);
        BPrivate::Testing::WaitForAlertCount(0, kAlertWait);
        MonitorTest::TearDown();
    }

    // Waits, bounded, until the view has ticked that many more times.
    bool TicksOn(int32 ticks) {
        // Calls for the CPU trace stand for ticks here, since the view asks for it as it ticks.
        // The loop gives up after 100 waits of 50000 microseconds, about five seconds.
        const int32 start = BPrivate::Testing::CpuTraceCalls();
        for (int i = 0; i < 100; i++) {
            if (BPrivate::Testing::CpuTraceCalls() >= start + ticks)
                return true;
            snooze(50000);
        }
        return false;
    }
};

TEST_F(RunningMonitorTest, TwoAboutRequestsOpenTwoBoxesWhileTheViewKeepsTicking) {
    BMessage about(B_ABOUT_REQUESTED);
    ASSERT_EQ(window->PostMessage(&about, view), B_OK);
    // Posted without waiting for the first box. If that box held up the window's thread, this
    // message would never be handled and the wait for two boxes would fail.
    ASSERT_EQ(window->PostMessage(&about, view), B_OK);
    ASSERT_TRUE(BPrivate::Testing::WaitForAlertCount(2, kAlertWait));
    for (const BPrivate::Testing::AlertInfo& info : BPrivate::Testing::OpenAlerts()) {
        EXPECT_EQ(info.title, "About Sorvane");
        EXPECT_EQ(info.text, AboutSorvane);
        ASSERT_EQ(info.lines.size(), 2u);
        EXPECT_EQ(info.lines[0].rfind("Sorvane 2.2 by ", 0), 0u) << info.lines[0];
        ASSERT_EQ(info.buttons.size(), 1u);
        EXPECT_EQ(info.buttons[0].label, "OK");
        EXPECT_EQ(info.type, B_INFO_ALERT);
    }
    // Both boxes are still open at this point, so further ticks show that neither blocks the view.
    EXPECT_TRUE(TicksOn(2));
    for (const BPrivate::Testing::AlertInfo& info : BPrivate::Testing::OpenAlerts())
        EXPECT_EQ(BPrivate::Testing::ClickAlertButton(info.id, 0), B_OK);
    EXPECT_TRUE(BPrivate::Testing::WaitForAlertCount(0, kAlertWait));
    EXPECT_TRUE(TicksOn(1));
}

TEST_F(RunningMonitorTest, OtherMessagesGoToTheBaseAndOpenNoBox) {
    BMessage other('zzzz');
    // Sent to the view and not to the window, so it must not close anything; the ticks at the end
    // show that the window still runs.
    BMessage quit(B_QUIT_REQUESTED);
    BMessage about(B_ABOUT_REQUESTED);
    ASSERT_EQ(window->PostMessage(&other, view), B_OK);
    ASSERT_EQ(window->PostMessage(&quit, view), B_OK);
    // Handled after the others, so once its box is open they have had their turn.
    ASSERT_EQ(window->PostMessage(&about, view), B_OK);
    // Messages to one window are handled in the order they were posted. A box opened by either of
    // the first two would be there as well, and the count would pass one.
    ASSERT_TRUE(BPrivate::Testing::WaitForAlertCount(1, kAlertWait));
    EXPECT_EQ(BPrivate::Testing::OpenAlerts().front().title, "About Sorvane");
    EXPECT_TRUE(TicksOn(1));
}

} // namespace
