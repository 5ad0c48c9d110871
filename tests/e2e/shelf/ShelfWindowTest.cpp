// The shelf under a real X server, in a process of its own: it brings the
// monitor back from a stored archive, its menu opens the monitor's About box
// and takes replicants off, and with the monitor running elsewhere the
// replicant's stop alert shows in the shelf and the shelf quits.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "ShelfFile.h"
#include "ShelfLayout.h"
#include "ShelfTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace ShelfTest;

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kFrameGrey = 0x787878;
// The monitor's frame in its archive: 215 by 47 pixels.
constexpr int kMonitorWidth = 215;
constexpr int kMonitorHeight = 47;

class ShelfWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Ready()) << server.Failure();
        x = std::make_unique<E2e::XClient>(server.Name());
    }

    std::unique_ptr<E2e::Process> Start(const char* program) {
        return std::make_unique<E2e::Process>(std::vector<std::string>{program},
                                              Environment(home, server));
    }

    // The shelf's window, once it shows; its content area's root position
    // goes to left and top.
    Window WaitForShelf(E2e::Process& shelf) {
        const Window window = x->WaitForWindow("Shelf", kWait);
        EXPECT_NE(window, None) << "no shelf window; stderr: " << shelf.Stderr();
        if (window != None) {
            EXPECT_TRUE(x->RootPosition(window, &left, &top));
        }
        return window;
    }

    // The replicant at index on the shelf, as the user sees it: the monitor's
    // black with the first bar's grey outline at its place (28, 0).
    bool WaitForMonitor(int index) {
        const int monitorLeft = left + int(ShelfLayout::kMargin);
        const int monitorTop =
            top + int(ShelfLayout::kMargin) +
            index * (kMonitorHeight + int(ShelfLayout::kMenuHeight + ShelfLayout::kMargin));
        return E2e::WaitUntil(
            [&] {
                return x->ScreenPixel(monitorLeft + 28, monitorTop) == kFrameGrey &&
                       x->ScreenPixel(monitorLeft + 1, monitorTop + 1) == kBlack &&
                       x->ScreenPixel(monitorLeft + kMonitorWidth - 1, monitorTop) == kBlack;
            },
            kWait);
    }

    // Clicks a button of the menu under the replicant at index 0.
    void ClickMenu(int32 button) {
        const BRect frame = ShelfLayout::ButtonFrame(button);
        const int clickX = left + int(ShelfLayout::kMargin + (frame.left + frame.right) / 2);
        const int clickY =
            top + int(ShelfLayout::kMargin) + kMonitorHeight + int((frame.top + frame.bottom) / 2);
        EXPECT_EQ(server.RunClient({"/usr/bin/xdotool", "mousemove", std::to_string(clickX),
                                    std::to_string(clickY), "click", "1"}),
                  0);
    }

    // Starts the shelf and waits until it shows the monitor on top.
    Window StartShelfWithMonitor() {
        shelf = Start(SHELF_PROGRAM);
        const Window window = WaitForShelf(*shelf);
        if (window == None || !WaitForMonitor(0)) {
            ADD_FAILURE() << "no monitor on the shelf; stderr: " << shelf->Stderr();
            return None;
        }
        return window;
    }

    std::vector<std::string> Listed() { return Lines(RunShelf({"--list"}, Environment(home)).out); }

    void Add(const std::string& file) {
        const Result added = RunShelf({"--add", file}, Environment(home));
        ASSERT_EQ(added.status, 0) << added.err;
    }

    E2e::TestHome home;
    E2e::XServer server;
    std::unique_ptr<E2e::XClient> x;
    std::unique_ptr<E2e::Process> shelf;
    int left = 0;
    int top = 0;
};

TEST_F(ShelfWindowTest, TheShelfBringsBackTheMonitorAndItsAboutOpensTheAboutBox) {
    Add(MONITOR_ARCHIVE);
    const Window window = StartShelfWithMonitor();
    ASSERT_NE(window, None);

    ClickMenu(ShelfLayout::kAboutButton);
    const Window about = x->WaitForWindow("About Sorvane", kWait);
    ASSERT_NE(about, None) << shelf->Stderr();
    std::string instance, className;
    ASSERT_TRUE(x->Class(about, &instance, &className));
    EXPECT_EQ(instance, "shelf") << "the About box belongs to the host";
    EXPECT_TRUE(shelf->Running());

    E2e::SendDeleteWindow(x->Connection(), window);
    EXPECT_EQ(shelf->Wait(kWait), 0) << shelf->Stderr();
    EXPECT_EQ(shelf->Stderr(), "");
    // Archived again at the quit, and back at the next start.
    EXPECT_EQ(Listed(), std::vector<std::string>{"1 TVaxenView " + std::string(kMonitorSignature)});
    EXPECT_NE(StartShelfWithMonitor(), None);
}

TEST_F(ShelfWindowTest, RemoveTakesTheReplicantOffTheShelfForGood) {
    Add(MONITOR_ARCHIVE);
    const Window window = StartShelfWithMonitor();
    ASSERT_NE(window, None);

    ClickMenu(ShelfLayout::kRemoveButton);
    // The window shrinks to an empty shelf.
    int width = 0, height = 0;
    EXPECT_TRUE(E2e::WaitUntil(
        [&] {
            return x->Size(window, &width, &height) && height == int(ShelfLayout::kEmptyHeight);
        },
        kWait))
        << "height " << height;
    E2e::SendDeleteWindow(x->Connection(), window);
    EXPECT_EQ(shelf->Wait(kWait), 0) << shelf->Stderr();
    EXPECT_EQ(Listed(), std::vector<std::string>{});
}

TEST_F(ShelfWindowTest, WhatCannotComeBackIsLeftOutWithALineAndTheRestShows) {
    const std::string gone = ArchiveBytes("TVaxenView", "application/x-vnd.Dravik-Gone");
    WriteFile(ShelfPath(home), ShelfHeader() + Record(gone) + Record(std::string(24, '\x33')) +
                                   Record(ReadFile(MONITOR_ARCHIVE)));
    const Window window = StartShelfWithMonitor();
    ASSERT_NE(window, None);
    int width = 0, height = 0;
    ASSERT_TRUE(x->Size(window, &width, &height));
    EXPECT_EQ(height, int(2 * ShelfLayout::kMargin + ShelfLayout::kMenuHeight) + kMonitorHeight)
        << "one replicant on the shelf";

    E2e::SendDeleteWindow(x->Connection(), window);
    EXPECT_EQ(shelf->Wait(kWait), 0);
    const std::string prefix = "shelf: " + ShelfPath(home) + ": ";
    EXPECT_EQ(
        Lines(shelf->Stderr()),
        (std::vector<std::string>{
            prefix + "replicant 2 left out: damaged archive",
            prefix + "replicant 1 (TVaxenView from application/x-vnd.Dravik-Gone) left out: no "
                     "image is installed for its signature; kept for a later start",
        }));
    // The archive whose image is missing stays, in its place; the damaged
    // one is gone.
    EXPECT_EQ(Listed(), (std::vector<std::string>{
                            "1 TVaxenView application/x-vnd.Dravik-Gone",
                            "2 TVaxenView " + std::string(kMonitorSignature),
                        }));
}

// A plain replicant of the test image: a view of this frame.
BMessage PlainArchive(BRect frame) {
    BMessage archive;
    archive.AddString("class", "TPlainReplicant");
    archive.AddString("add_on", "application/x-vnd.Sorvane-TestPlain");
    archive.AddRect("_frame", frame);
    return archive;
}

// More replicants than the largest window holds: the shelf shows those that
// fit, says how many do not, and keeps every one of them.
TEST_F(ShelfWindowTest, ReplicantsThatDoNotFitStayOnTheShelfUnseenAndItSaysSo) {
    // Views 2000 pixels tall, in four columns on a screen 1024 wide: eight
    // rows fit in a window of 16384 rows.
    const BMessage tall = PlainArchive(BRect(0, 0, kMonitorWidth - 1, 1999));
    constexpr int kCount = 34;
    std::string file = ShelfHeader();
    for (int i = 0; i < kCount; i++)
        file += Record(Flattened(tall));
    WriteFile(ShelfPath(home), file);

    shelf = Start(SHELF_PROGRAM);
    const Window window = WaitForShelf(*shelf);
    ASSERT_NE(window, None);
    int width = 0, height = 0;
    ASSERT_TRUE(x->Size(window, &width, &height));
    EXPECT_EQ(height, int(ShelfLayout::kMargin) +
                          8 * (2000 + int(ShelfLayout::kMenuHeight + ShelfLayout::kMargin)));
    EXPECT_EQ(width, int(ShelfLayout::kMargin) + 4 * (kMonitorWidth + int(ShelfLayout::kMargin)));
    // The first replicant shows in its colour.
    EXPECT_TRUE(E2e::WaitUntil(
        [&] {
            return x->ScreenPixel(left + int(ShelfLayout::kMargin) + 10,
                                  top + int(ShelfLayout::kMargin) + 10) == 0x2878c8;
        },
        kWait));
    E2e::SendDeleteWindow(x->Connection(), window);
    EXPECT_EQ(shelf->Wait(kWait), 0);
    EXPECT_EQ(shelf->Stderr(), "shelf: " + ShelfPath(home) +
                                   ": 2 of the 34 replicants do not fit on the shelf; they stay "
                                   "on it unseen\n");
    EXPECT_EQ(Listed().size(), size_t(kCount)) << "the replicants not shown were dropped";
}

// A replicant whose archive grew past what a shelf keeps: the quit says the
// shelf is too large to save, with its size, and leaves the file as it was.
TEST_F(ShelfWindowTest, AShelfTooLargeToSaveSaysSoAndKeepsItsFile) {
    BMessage growing = PlainArchive(BRect(0, 0, 99, 49));
    const std::string payload(ShelfFile::kMaxArchiveSize * 3 / 4, 'p');
    growing.AddData("payload", B_RAW_TYPE, payload.data(), ssize_t(payload.size()));
    const std::string file = ShelfHeader() + Record(Flattened(growing));
    WriteFile(ShelfPath(home), file);

    shelf = Start(SHELF_PROGRAM);
    const Window window = WaitForShelf(*shelf);
    ASSERT_NE(window, None);
    E2e::SendDeleteWindow(x->Connection(), window);
    EXPECT_EQ(shelf->Wait(kWait), 0);
    const std::string prefix = "shelf: " + ShelfPath(home) + ": the shelf is too large to save: ";
    const std::string err = shelf->Stderr();
    EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
    const std::string size = err.substr(std::min(prefix.size(), err.size()));
    EXPECT_GT(std::stoul("0" + size), ShelfFile::kMaxArchiveSize) << err;
    EXPECT_EQ(size.substr(size.find(' ')), " bytes\n") << err;
    EXPECT_EQ(ReadFile(ShelfPath(home)), file);
}

// An archive whose add-on field is not a string is dropped with a line that
// says so.
TEST_F(ShelfWindowTest, AnAddOnFieldThatIsNotAStringIsNamedAsTheProblem) {
    BMessage wrong;
    wrong.AddString("class", "TPlainReplicant");
    wrong.AddInt32("add_on", 7);
    WriteFile(ShelfPath(home), ShelfHeader() + Record(Flattened(wrong)));
    shelf = Start(SHELF_PROGRAM);
    const Window window = WaitForShelf(*shelf);
    ASSERT_NE(window, None);
    E2e::SendDeleteWindow(x->Connection(), window);
    EXPECT_EQ(shelf->Wait(kWait), 0);
    EXPECT_EQ(shelf->Stderr(), "shelf: " + ShelfPath(home) +
                                   ": replicant 1 (TPlainReplicant from -) left out: the add-on "
                                   "field is not a string; dropped\n");
}

TEST_F(ShelfWindowTest, WithTheMonitorRunningTheShelfShowsTheStopAlertAndQuits) {
    Add(MONITOR_ARCHIVE);
    auto monitor = Start(SORVANE_PROGRAM);
    ASSERT_NE(x->WaitForWindow("BP6 CPU Monitor", kWait), None) << monitor->Stderr();

    shelf = Start(SHELF_PROGRAM);
    const Window alert = x->WaitForWindow("Error", kWait);
    ASSERT_NE(alert, None) << shelf->Stderr();
    std::string instance, className;
    ASSERT_TRUE(x->Class(alert, &instance, &className));
    EXPECT_EQ(instance, "shelf") << "the stop alert shows in the host";
    EXPECT_TRUE(shelf->Running()) << "the alert waits for its button";

    // "Quit" is the alert's only button, and so its default: Return with the
    // pointer over the alert, where the keyboard goes without a window manager.
    int alertLeft = 0, alertTop = 0, alertWidth = 0, alertHeight = 0;
    ASSERT_TRUE(x->RootPosition(alert, &alertLeft, &alertTop));
    ASSERT_TRUE(x->Size(alert, &alertWidth, &alertHeight));
    EXPECT_EQ(server.RunClient({"/usr/bin/xdotool", "mousemove",
                                std::to_string(alertLeft + alertWidth / 2),
                                std::to_string(alertTop + alertHeight / 2), "key", "Return"}),
              0);
    EXPECT_EQ(shelf->Wait(kWait), 0) << shelf->Stderr();
    EXPECT_EQ(shelf->Stderr(), "shelf: /dev/misc/lm78: device already in use by process " +
                                   std::to_string(monitor->Pid()) + " (sorvane)\n")
        << "the host says once who holds the device";
    // The replicant is still on the shelf, and the monitor still runs.
    EXPECT_EQ(Listed(), std::vector<std::string>{"1 TVaxenView " + std::string(kMonitorSignature)});
    EXPECT_TRUE(monitor->Running());
}

} // namespace
