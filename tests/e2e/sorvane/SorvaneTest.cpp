// The monitor as a user sees it on a real X server: where the window opens,
// what it saves when it closes, how it answers a smaller screen, a missing
// sensor, signals, a second start and a vanished server.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "MonitorRun.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWait = E2e::kMonitorWait;
constexpr const char* kTitle = E2e::kMonitorTitle;

// A report whose readings the screenshot test knows: TEMP1 (the top row) 25
// degrees, TEMP0 45, TEMP2 55; fans 4500 and 3000 rpm.
constexpr const char* kReport = "lm78 656\n"
                                "IN0: 125\nIN1: 125\nIN2: 125\nIN3: 187\nIN4: 198\n"
                                "IN5: 0\nIN6: 45\nIN7: 125\nIN8: 188\n"
                                "TEMP0: 45\nTEMP1: 25\nTEMP2: 55\n"
                                "FAN0: 150\nFAN1: 225\nFAN2: 255\n";

using E2e::LittleEndian;

uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The monitor itself, started with a sensor source (the simulated chip
// unless a test says otherwise).
class Monitor : public E2e::MonitorRun {
public:
    using MonitorRun::MonitorRun;

    Window Start(const std::string& source = "simulated") {
        return MonitorRun::Start({SORVANE}, source);
    }
};

#define ASSERT_SERVER(m) ASSERT_TRUE((m).server.Ready()) << (m).server.Failure()

} // namespace

TEST(Sorvane, FirstStartOpensInTheBottomRightCornerAndACloseSavesEightBytes) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_NE(m.Start(), None);
    EXPECT_TRUE(m.WaitForPosition(880, 718));
    int width = 0, height = 0;
    ASSERT_TRUE(m.x->Size(m.window, &width, &height));
    EXPECT_EQ(width, 215);
    EXPECT_EQ(height, 47);
    EXPECT_EQ(m.Close(), 0) << m.program->Stderr();
    EXPECT_EQ(m.ReadSettings(), LittleEndian({880, 718}));
}

TEST(Sorvane, TheNextStartOpensWhereTheLastClosed) {
    Monitor m;
    ASSERT_SERVER(m);
    m.WriteSettings(LittleEndian({300, 200}));
    ASSERT_NE(m.Start(), None);
    EXPECT_TRUE(m.WaitForPosition(300, 200));
    EXPECT_EQ(m.Close(), 0);
    EXPECT_EQ(m.ReadSettings(), LittleEndian({300, 200}));
}

TEST(Sorvane, AFourByteSettingsFileGivesItsLeftAndTheBottomLimit) {
    Monitor m;
    ASSERT_SERVER(m);
    m.WriteSettings(LittleEndian({250}));
    ASSERT_NE(m.Start(), None);
    EXPECT_TRUE(m.WaitForPosition(250, 718));
    EXPECT_EQ(m.Close(), 0);
    EXPECT_EQ(m.ReadSettings(), LittleEndian({250, 718}));
}

TEST(Sorvane, PlacementIsExactUnderAWindowManagerToo) {
    E2e::XServerOptions withWindowManager;
    withWindowManager.windowManager = true;
    Monitor m(withWindowManager);
    ASSERT_SERVER(m);
    ASSERT_TRUE(m.x->HasWindowManager());
    m.WriteSettings(LittleEndian({321, 123}));
    ASSERT_NE(m.Start(), None);
    EXPECT_TRUE(m.WaitForPosition(321, 123));
    EXPECT_EQ(m.Close(), 0);
    EXPECT_EQ(m.ReadSettings(), LittleEndian({321, 123}));
}

TEST(Sorvane, ASmallerScreenPullsTheWindowIn) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_NE(m.Start(), None);
    ASSERT_TRUE(m.WaitForPosition(880, 718));
    ASSERT_TRUE(m.server.SetScreenSize(800, 600));
    EXPECT_TRUE(m.WaitForPosition(800 - 1 - 143, 600 - 1 - 49));
    EXPECT_EQ(m.Close(), 0);
    EXPECT_EQ(m.ReadSettings(), LittleEndian({656, 550}));
}

TEST(Sorvane, TheWindowIsAFixedSizeUtilityWindowWithItsTitleClassAndIcons) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_NE(m.Start(), None);
    EXPECT_EQ(m.x->StringProperty(m.window, "_NET_WM_NAME"), kTitle);
    EXPECT_EQ(m.x->StringProperty(m.window, "WM_NAME"), kTitle);
    const std::vector<std::string> type = m.x->AtomProperty(m.window, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(type.empty());
    EXPECT_EQ(type[0], "_NET_WM_WINDOW_TYPE_UTILITY");
    XSizeHints hints;
    ASSERT_TRUE(m.x->NormalHints(m.window, &hints));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, 215);
    EXPECT_EQ(hints.max_width, 215);
    EXPECT_EQ(hints.min_height, 47);
    EXPECT_EQ(hints.max_height, 47);
    std::string instance, className;
    ASSERT_TRUE(m.x->Class(m.window, &instance, &className));
    EXPECT_EQ(instance, "sorvane");
    EXPECT_EQ(className, "Sorvane");
    // _NET_WM_ICON: width, height, then the pixels, for each size.
    const std::vector<long> icons = m.x->CardinalProperty(m.window, "_NET_WM_ICON");
    std::vector<std::pair<long, long>> sizes;
    for (size_t at = 0; at + 2 <= icons.size(); at += 2 + icons[at] * icons[at + 1])
        sizes.emplace_back(icons[at], icons[at + 1]);
    EXPECT_EQ(sizes, (std::vector<std::pair<long, long>>{{32, 32}, {16, 16}}));
    EXPECT_EQ(m.Close(), 0);
}

TEST(Sorvane, TheScreenShowsTheBarsAndTheReadingsOfTheReport) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_TRUE(m.WriteReport(kReport));
    m.WriteSettings(LittleEndian({400, 300}));
    ASSERT_NE(m.Start("file:" + m.ReportPath()), None);
    ASSERT_TRUE(m.WaitForPosition(400, 300));
    // Let a few ticks and a sensor refresh pass.
    usleep(1500 * 1000);
    const std::vector<uint32_t> pixels = m.x->ReadScreen(400, 300, 215, 47);
    auto at = [&](int x, int y) { return pixels[y * 215 + x]; };
    const uint32_t frameGrey = Rgb(120, 120, 120);
    // Processor 0's bar: outline at x 28 and 168, rows 0 and 14. (Row 1 is
    // above the segment band, where the red marker never stands.)
    EXPECT_EQ(at(28, 1), frameGrey);
    EXPECT_EQ(at(28 + 140, 1), frameGrey);
    EXPECT_EQ(at(60, 0), frameGrey);
    EXPECT_EQ(at(60, 14), frameGrey);
    // Each segment is lit in its own green or unlit grey; gaps are black
    // unless the red marker stands there.
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        const uint32_t segment = at(28 + 7 * i + 3, 8);
        EXPECT_TRUE(segment == Rgb(0, 80 + 8 * i, 0) || segment == Rgb(75, 75, 75) ||
                    segment == Rgb(255, 0, 0))
            << std::hex << segment;
    }
    EXPECT_EQ(at(28 + 7, 1), 0u) << "the gap row is black";
    // Each temperature is drawn in its colour of the ramp: somewhere in its
    // line stands a fully covered pixel of exactly that colour.
    struct Line {
        int top;
        uint32_t colour;
    } lines[] = {{2, Rgb(30, 165, 210)}, {17, Rgb(120, 180, 60)}, {32, Rgb(210, 60, 30)}};
    for (const Line& line : lines) {
        SCOPED_TRACE(testing::Message() << "temperature line at " << line.top);
        bool found = false;
        for (int y = line.top; y < line.top + 12 && !found; y++)
            for (int x = 2; x <= 27 && !found; x++)
                found = at(x, y) == line.colour;
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(m.Close(), 0);
}

// A report with FAN0 at the given count: 60 is 11250 rpm, 135 is 5000.
std::string ReportWithFanCount(const std::string& count) {
    std::string report = kReport;
    const std::string line = "FAN0: 150\n";
    report.replace(report.find(line), line.size(), "FAN0: " + count + "\n");
    return report;
}

// Over several refreshes, with the machine's own processor count: from three
// processors on, bar 2 covers the voltage row at every moment, outline, gap
// row and segments; with fewer, the voltages show there. A five-digit fan
// speed followed by a four-digit one leaves no trace at the view's edge.
TEST(Sorvane, OverSeveralRefreshesTheBarsHoldAndNoReadingLeavesATrace) {
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_TRUE(m.WriteReport(ReportWithFanCount("60")));
    m.WriteSettings(LittleEndian({400, 300}));
    ASSERT_NE(m.Start("file:" + m.ReportPath()), None);
    ASSERT_TRUE(m.WaitForPosition(400, 300));
    std::vector<uint32_t> pixels;
    auto at = [&](int x, int y) { return pixels[size_t(y * 215 + x)]; };
    auto read = [&] { pixels = m.x->ReadScreen(400, 300, 215, 47); };
    // The fan column's last two columns, past the column's own edge at 212.
    auto fanEdgeInked = [&] {
        read();
        for (int y = 2; y <= 44; y++)
            for (int x = 213; x <= 214; x++)
                if (at(x, y) != 0)
                    return true;
        return false;
    };
    ASSERT_TRUE(E2e::WaitUntil(fanEdgeInked, kWait)) << "11250rpm never reached the edge";
    ASSERT_TRUE(m.WriteReport(ReportWithFanCount("135")));
    EXPECT_TRUE(E2e::WaitUntil([&] { return !fanEdgeInked(); }, 3000))
        << "5000rpm left the end of 11250rpm on screen";

    const uint32_t frameGrey = Rgb(120, 120, 120);
    auto barPixel = [](uint32_t p) {
        if (p == 0 || p == Rgb(75, 75, 75) || p == Rgb(255, 0, 0))
            return true;
        for (int i = 0; i < 20; i++)
            if (p == Rgb(0, 80 + 8 * i, 0))
                return true;
        return false;
    };
    // Ten looks, 300 ms apart: three refreshes and the ticks between them.
    for (int look = 0; look < 10; look++) {
        SCOPED_TRACE(testing::Message() << "look " << look);
        read();
        if (cpus >= 3) {
            for (int x = 28; x <= 168; x++) {
                ASSERT_EQ(at(x, 30), frameGrey) << "bar 2's top outline at x " << x;
                ASSERT_EQ(at(x, 44), frameGrey) << "bar 2's bottom outline at x " << x;
            }
            for (int y = 30; y <= 44; y++)
                ASSERT_EQ(at(28, y), frameGrey) << "bar 2's left outline at y " << y;
            for (int x = 29; x <= 167; x++) {
                ASSERT_EQ(at(x, 31), 0u) << "bar 2's gap row at x " << x;
                for (int y = 32; y <= 43; y++)
                    ASSERT_TRUE(barPixel(at(x, y)))
                        << std::hex << at(x, y) << " in bar 2 at " << std::dec << x << ", " << y;
            }
        } else {
            // Each of the four voltages inks its place, which no bar covers.
            for (int left : {30, 65, 100, 135}) {
                bool inked = false;
                for (int y = 32; y <= 44; y++)
                    for (int x = left; x < left + 33 && x <= 167; x++)
                        inked |= at(x, y) != 0;
                EXPECT_TRUE(inked) << "no voltage at x " << left;
            }
        }
        usleep(300 * 1000);
    }
    EXPECT_EQ(m.Close(), 0);
}

TEST(Sorvane, ABusyProcessorLightsItsBar) {
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2)
        GTEST_SKIP() << "this machine has one processor, so there is no bar 1 to light";
    Monitor m;
    ASSERT_SERVER(m);
    m.WriteSettings(LittleEndian({400, 300}));
    ASSERT_NE(m.Start(), None);
    ASSERT_TRUE(m.WaitForPosition(400, 300));
    const pid_t spinner = fork();
    ASSERT_GE(spinner, 0);
    if (spinner == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(1, &one);
        sched_setaffinity(0, sizeof(one), &one);
        alarm(30); // ends itself even if the test cannot
        volatile unsigned long spins = 0;
        for (;;)
            spins = spins + 1;
    }
    // Bar 1 (rows 15 to 29) fills to its last segment within a few ticks.
    const bool full = E2e::WaitUntil(
        [&] { return m.x->ScreenPixel(400 + 28 + 7 * 19 + 3, 300 + 15 + 8) == Rgb(0, 232, 0); },
        kWait);
    kill(spinner, SIGKILL);
    waitpid(spinner, nullptr, 0);
    EXPECT_TRUE(full);
    EXPECT_EQ(m.Close(), 0);
}

TEST(Sorvane, WithoutASensorTheStopAlertComesFirstAndQuitEndsTheProgram) {
    Monitor m;
    ASSERT_SERVER(m);
    m.program =
        std::make_unique<E2e::Process>(std::vector<std::string>{SORVANE}, m.Environment("none"));
    const Window alert = m.x->WaitForWindow("Error", kWait);
    ASSERT_NE(alert, None) << m.program->Stderr();
    const Window early = m.x->FindWindow(kTitle);
    EXPECT_TRUE(early == None || !m.x->Viewable(early)) << "the main window came before the alert";
    EXPECT_EQ(m.server.RunClient({"/usr/bin/xdotool", "windowfocus", "--sync",
                                  std::to_string(alert), "key", "Return"}),
              0);
    EXPECT_EQ(m.program->Wait(kWait), 0) << m.program->Stderr();
    // The main window was shown and closed like any other: its position saved.
    EXPECT_EQ(m.ReadSettings(), LittleEndian({880, 718}));
}

// A machine with no sensor chip at all, such as a virtual machine, run the way
// a user runs the monitor: the stop alert, and not a word on the terminal.
TEST(Sorvane, OnAMachineWithoutASensorChipTheStopAlertShowsAndNothingIsPrinted) {
    Monitor m;
    ASSERT_SERVER(m);
    m.program = std::make_unique<E2e::Process>(
        std::vector<std::string>{FAKE_CHIP_HOST, "--machine", "virtual machine", SORVANE},
        m.Environment(""), true);
    std::string line;
    ASSERT_TRUE(m.program->ReadLineStartingWith("", &line, kWait));
    if (line.rfind("refused", 0) == 0) {
        // Root may always make the namespaces, as CI runs: a refusal there is
        // a fault, not a reason to skip.
        ASSERT_NE(geteuid(), 0u) << line;
        GTEST_SKIP() << "this machine refuses a private user and mount namespace (" << line << ")";
    }
    ASSERT_EQ(line, "ready");
    const Window alert = m.x->WaitForWindow("Error", kWait);
    ASSERT_NE(alert, None) << m.program->Stderr();
    EXPECT_EQ(m.server.RunClient({"/usr/bin/xdotool", "windowfocus", "--sync",
                                  std::to_string(alert), "key", "Return"}),
              0);
    EXPECT_TRUE(m.program->ReadLineStartingWith("exit", &line, kWait));
    EXPECT_EQ(line, "exit 0");
    EXPECT_EQ(m.program->Wait(kWait), 0);
    EXPECT_EQ(m.program->Stderr(), "");
}

// A report file that cannot serve stops the start as a missing sensor does,
// and one line on standard error says which file and why.
TEST(Sorvane, AnUnfitReportFileShowsTheStopAlertAndNamesTheFileOnce) {
    struct Case {
        const char* name;
        std::string report; // written to the report path unless empty
        std::string reason;
    };
    const Case cases[] = {
        {"missing", "", "no such file or directory"},
        {"a word", "hello\n",
         "holds no number (a report has lines of a label, a colon and a number)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Monitor m;
        ASSERT_SERVER(m);
        if (!c.report.empty()) {
            ASSERT_TRUE(m.WriteReport(c.report));
        }
        m.program = std::make_unique<E2e::Process>(std::vector<std::string>{SORVANE},
                                                   m.Environment("file:" + m.ReportPath()));
        const Window alert = m.x->WaitForWindow("Error", kWait);
        ASSERT_NE(alert, None) << m.program->Stderr();
        EXPECT_EQ(m.server.RunClient({"/usr/bin/xdotool", "windowfocus", "--sync",
                                      std::to_string(alert), "key", "Return"}),
                  0);
        EXPECT_EQ(m.program->Wait(kWait), 0) << m.program->Stderr();
        EXPECT_EQ(m.program->Stderr(),
                  "sorvane: report file " + m.ReportPath() + ": " + c.reason + "\n");
    }
}

// lm78 reads the chips beside the running monitor, and the monitor reads on.
TEST(Sorvane, TheSensorToolWorksBesideTheRunningMonitor) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_TRUE(m.WriteReport(kReport));
    ASSERT_NE(m.Start("file:" + m.ReportPath()), None) << m.program->Stderr();
    for (const char* mode : {"", "--readings", "--explain"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> argv = {LM78_TOOL};
        if (mode[0] != '\0')
            argv.push_back(mode);
        E2e::Process tool(argv, m.Environment("file:" + m.ReportPath()));
        EXPECT_EQ(tool.Wait(kWait), 0) << tool.Stderr();
        EXPECT_EQ(tool.Stderr(), "");
        if (mode[0] == '\0') {
            EXPECT_EQ(tool.Stdout(), kReport);
        } else if (strcmp(mode, "--explain") == 0) {
            EXPECT_NE(tool.Stdout().find("\nin use by: " + std::to_string(m.program->Pid()) + "\n"),
                      std::string::npos)
                << tool.Stdout();
        }
    }
    EXPECT_EQ(m.x->FindWindow("Error"), None);
    EXPECT_EQ(m.Close(), 0);
    EXPECT_EQ(m.program->Stderr(), "");
}

// While the stop alert waits for its button, a quit from outside closes it
// as the button would; start-up then goes on, the main window is shown and
// closed like any other, and the quit ends the program.
TEST(Sorvane, AQuitFromOutsideWhileTheStopAlertIsUpEndsTheProgram) {
    struct Case {
        const char* name;
        void (*quit)(Monitor& m);
    };
    const Case cases[] = {
        {"SIGTERM", [](Monitor& m) { m.program->Signal(SIGTERM); }},
        {"the X server killed", [](Monitor& m) { m.server.KillServer(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Monitor m;
        ASSERT_SERVER(m);
        m.program = std::make_unique<E2e::Process>(std::vector<std::string>{SORVANE},
                                                   m.Environment("none"));
        ASSERT_NE(m.x->WaitForWindow("Error", kWait), None) << m.program->Stderr();
        c.quit(m);
        EXPECT_EQ(m.program->Wait(kWait), 0) << m.program->Stderr();
        EXPECT_EQ(m.ReadSettings(), LittleEndian({880, 718}));
    }
}

// A display that takes the connection and never answers, on the first free
// display number from 900 (in the abstract namespace, which clients try
// first, so no file is left behind).
class SilentDisplay {
public:
    SilentDisplay() {
        for (int number = 900; number < 1000 && fNumber < 0; number++) {
            fListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const int length = snprintf(address.sun_path + 1, sizeof(address.sun_path) - 1,
                                        "/tmp/.X11-unix/X%d", number);
            const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
            if (bind(fListener, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                listen(fListener, 4) == 0) {
                fNumber = number;
            } else {
                close(fListener);
                fListener = -1;
            }
        }
    }
    ~SilentDisplay() {
        if (fClient >= 0)
            close(fClient);
        if (fListener >= 0)
            close(fListener);
    }

    std::string Name() const { return ":" + std::to_string(fNumber); }
    bool Ready() const { return fNumber >= 0; }
    // Takes the client's connection, and keeps it open without a word.
    bool WaitForClient() {
        pollfd ready = {fListener, POLLIN, 0};
        if (poll(&ready, 1, kWait) != 1)
            return false;
        fClient = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
        return fClient >= 0;
    }

private:
    int fNumber = -1;
    int fListener = -1;
    int fClient = -1;
};

TEST(Sorvane, AServerThatNeverAnswersDoesNotHoldBackATerminationSignal) {
    Monitor m;
    ASSERT_SERVER(m);
    SilentDisplay silent;
    ASSERT_TRUE(silent.Ready()) << "no free display number";
    std::vector<std::string> environment = m.Environment("none");
    for (std::string& entry : environment) {
        if (entry.rfind("DISPLAY=", 0) == 0)
            entry = "DISPLAY=" + silent.Name();
    }
    m.program = std::make_unique<E2e::Process>(std::vector<std::string>{SORVANE}, environment);
    ASSERT_TRUE(silent.WaitForClient()) << m.program->Stderr();
    m.program->Signal(SIGTERM);
    EXPECT_TRUE(E2e::WaitUntil([&m] { return !m.program->Running(); }, kWait))
        << "start-up held the signal back";
}

TEST(Sorvane, TerminationSignalsSaveThePosition) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Monitor m;
        ASSERT_SERVER(m);
        m.WriteSettings(LittleEndian({100, 100}));
        ASSERT_NE(m.Start(), None);
        ASSERT_TRUE(m.WaitForPosition(100, 100));
        m.program->Signal(signal);
        EXPECT_EQ(m.program->Wait(kWait), 0) << m.program->Stderr();
        EXPECT_EQ(m.ReadSettings(), LittleEndian({100, 100}));
    }
}

TEST(Sorvane, LosingTheXServerSavesThePositionAndExitsNormally) {
    Monitor m;
    ASSERT_SERVER(m);
    m.WriteSettings(LittleEndian({1000000, 5}));
    ASSERT_NE(m.Start(), None);
    ASSERT_TRUE(m.WaitForPosition(880, 5));
    m.server.KillServer();
    EXPECT_EQ(m.program->Wait(kWait), 0) << m.program->Stderr();
    EXPECT_EQ(m.ReadSettings(), LittleEndian({880, 5}));
    const std::string stderrText = m.program->Stderr();
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
}

TEST(Sorvane, ASecondStartBringsTheFirstToTheFrontAndExitsAtOnce) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_NE(m.Start(), None);
    ASSERT_TRUE(m.WaitForPosition(880, 718));
    // Another window covers the monitor.
    ::Display* x = m.x->Connection();
    const Window cover = XCreateSimpleWindow(x, m.x->Root(), 800, 650, 224, 118, 0, 0, 0);
    XMapRaised(x, cover);
    XSync(x, False);
    auto monitorOnTop = [&] {
        const std::vector<Window> stacking = m.x->Stacking();
        const auto monitor = std::find(stacking.begin(), stacking.end(), m.x->TopLevelOf(m.window));
        const auto other = std::find(stacking.begin(), stacking.end(), cover);
        return monitor != stacking.end() && other != stacking.end() && monitor > other;
    };
    ASSERT_FALSE(monitorOnTop());

    E2e::Process second({SORVANE}, m.Environment("simulated"));
    EXPECT_EQ(second.Wait(kWait), 0) << second.Stderr();
    EXPECT_TRUE(E2e::WaitUntil(monitorOnTop, kWait)) << "the running monitor was not raised";
    EXPECT_EQ(m.x->FindWindow("Error"), None) << "the second start showed an alert";
    EXPECT_TRUE(m.program->Running());
    struct stat st;
    EXPECT_NE(stat(m.SettingsPath().c_str(), &st), 0) << "the second start wrote the settings";
    XDestroyWindow(x, cover);
    EXPECT_EQ(m.Close(), 0);
}

TEST(Sorvane, WithoutADisplayItSaysSoAndExits1) {
    E2e::TestHome home;
    E2e::Process program({SORVANE}, {"HOME=" + home.Home(), "XDG_CONFIG_HOME=" + home.ConfigHome(),
                                     "LM78_SOURCE=simulated"});
    EXPECT_EQ(program.Wait(kWait), 1);
    const std::string stderrText = program.Stderr();
    EXPECT_NE(stderrText.find("DISPLAY"), std::string::npos) << stderrText;
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
}
