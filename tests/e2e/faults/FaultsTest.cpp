// The monitor's sensor source under faults, as a user sees it on a real X
// server: the report file deleted and written again, a report of garbage, the
// sensor chip gone and back. Nothing crashes, nothing is lost: the readouts
// keep the last values they had and follow the source once it is back, and
// the program ends with status 0 as after any quit. A reading that changes
// while the screen is blanked shows as it wakes. (The table of faults of
// the settings file, the window and the session is FaultTableTest.cpp.)
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "MonitorRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWait = E2e::kMonitorWait;
// A chip that went away is looked for again every five seconds.
constexpr int kChipWait = 20000;
constexpr int kLeft = 400;
constexpr int kTop = 300;

// The report the driver would write, with the middle temperature line's
// reading (TEMP0) as given.
std::string Report(int degrees) {
    return "lm78 656\nIN0: 125\nIN1: 125\nIN2: 125\nIN3: 187\nIN4: 198\nIN5: 0\nIN6: 45\n"
           "IN7: 125\nIN8: 188\nTEMP0: " +
           std::to_string(degrees) + "\nTEMP1: 25\nTEMP2: 30\nFAN0: 150\nFAN1: 225\nFAN2: 255\n";
}

// The colour a temperature is drawn in: light blue at 20 degrees and below,
// green at 40, red at 60 and above.
uint32_t TemperatureColour(int degrees) {
    const int b = std::clamp(degrees, 20, 60) - 20;
    int r, g, bl;
    if (b <= 19) {
        r = 3 * b + 15, g = 5 * b + 140, bl = 255 - 9 * b;
    } else {
        const int d = b - 20;
        r = 75 + 9 * d, g = 240 - 12 * d, bl = 75 - 3 * d;
    }
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(bl);
}

// One server and home, the monitor placed at (kLeft, kTop), and what its
// window shows.
class Monitor : public E2e::MonitorRun {
public:
    Monitor() { WriteSettings(E2e::LittleEndian({float(kLeft), float(kTop)})); }

    // Starts argv with the source (the fake chip host speaks on its standard
    // input and output), and waits until the window shows at its place.
    bool Start(std::vector<std::string> argv, const std::string& source) {
        const bool interactive = argv[0] != SORVANE;
        return MonitorRun::Start(argv, source, interactive) != None && WaitForPosition(kLeft, kTop);
    }

    // Starts the monitor on a report file whose middle line reads degrees,
    // and waits until it shows.
    bool StartOnReportShowing(int degrees) {
        return WriteReport(Report(degrees)) && Start({SORVANE}, "file:" + ReportPath()) &&
               WaitUntilMiddleLineShows(degrees);
    }

    // Whether the middle temperature line shows a reading of degrees: one of
    // its pixels is that reading's colour at three quarters of full coverage
    // or more (not every text has a fully covered pixel: "0" has none).
    bool MiddleLineShows(int degrees) {
        const uint32_t colour = TemperatureColour(degrees);
        const std::vector<uint32_t> line = x->ReadScreen(kLeft + 2, kTop + 17, 26, 12);
        return std::any_of(line.begin(), line.end(), [colour](uint32_t pixel) {
            for (int shift : {16, 8, 0}) {
                const uint32_t have = pixel >> shift & 0xff, want = colour >> shift & 0xff;
                if (have > want || 4 * have < 3 * want)
                    return false;
            }
            return true;
        });
    }
    // Whether the middle temperature line shows nothing at all.
    bool MiddleLineBlank() {
        const std::vector<uint32_t> line = x->ReadScreen(kLeft + 2, kTop + 17, 26, 12);
        return std::all_of(line.begin(), line.end(),
                           [](uint32_t pixel) { return (pixel & 0xffffff) == 0; });
    }
    bool WaitUntilMiddleLineShows(int degrees, int timeoutMs = kWait) {
        return E2e::WaitUntil([&] { return MiddleLineShows(degrees); }, timeoutMs);
    }
    // Lets the monitor refresh its readings a few times (once a second).
    static void Refreshes(int count) { usleep(useconds_t(count) * 1000 * 1000); }
};

#define ASSERT_SERVER(m) ASSERT_TRUE((m).server.Ready()) << (m).server.Failure()

TEST(Faults, ADeletedReportKeepsTheLastReadingsUntilANewOneIsWritten) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_TRUE(m.StartOnReportShowing(45));

    ASSERT_EQ(unlink(m.ReportPath().c_str()), 0);
    Monitor::Refreshes(3);
    EXPECT_TRUE(m.program->Running()) << m.program->Stderr();
    EXPECT_TRUE(m.MiddleLineShows(45)) << "the readouts lost their values with the file";

    ASSERT_TRUE(m.WriteReport(Report(55)));
    EXPECT_TRUE(m.WaitUntilMiddleLineShows(55)) << "the new file's readings never showed";
    EXPECT_EQ(m.Close(), 0);
    EXPECT_EQ(m.program->Stderr(), "");
}

TEST(Faults, AReportOfGarbageChangesNothingAndAGoodOneIsFollowedAgain) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_TRUE(m.StartOnReportShowing(45));

    const std::vector<std::string> garbage = {
        std::string("\x7f"
                    "ELF\x02\x01\x01\0\0\0\xff\xfe",
                    12),                                      // a binary file in its place
        "IN0: x\nIN1: -\nIN2: :\n::::::::::::::::::::::::\n", // colons without numbers
        std::string(4096, ':') + "12",                        // the values past the read
        "",                                                   // an empty file
    };
    for (const std::string& text : garbage) {
        SCOPED_TRACE(testing::Message() << "report of " << text.size() << " bytes");
        ASSERT_TRUE(m.WriteReport(text));
        Monitor::Refreshes(2);
        EXPECT_TRUE(m.program->Running()) << m.program->Stderr();
        EXPECT_TRUE(m.MiddleLineShows(45));
    }

    ASSERT_TRUE(m.WriteReport(Report(55)));
    EXPECT_TRUE(m.WaitUntilMiddleLineShows(55));
    EXPECT_EQ(m.Close(), 0);
    EXPECT_EQ(m.program->Stderr(), "");
}

// While the screen is blanked the monitor sends the server nothing but reads
// and paints on, so a reading that changed meanwhile, already painted and not
// drawn again, shows as soon as the screen wakes.
TEST(Faults, AReadingThatChangedWhileTheScreenWasBlankedShowsAsItWakes) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_TRUE(m.StartOnReportShowing(45));

    ASSERT_EQ(m.server.RunClient({"/usr/bin/xset", "s", "activate"}), 0);
    ASSERT_TRUE(m.WriteReport(Report(55)));
    Monitor::Refreshes(3);
    // The blanked screen itself may hold its pixels, as Xvfb's does.
    EXPECT_TRUE(m.MiddleLineShows(45)) << "a picture went out while the screen was blank";
    ASSERT_EQ(m.server.RunClient({"/usr/bin/xset", "s", "reset"}), 0);
    EXPECT_TRUE(m.WaitUntilMiddleLineShows(55)) << "the reading of the blank time never showed";
    EXPECT_EQ(m.Close(), 0);
    EXPECT_EQ(m.program->Stderr(), "");
}

TEST(Faults, AChipThatVanishesIsFoundAgainByNameWhenItReturns) {
    Monitor m;
    ASSERT_SERVER(m);
    ASSERT_TRUE(m.Start({FAKE_CHIP_HOST, SORVANE}, ""));
    std::string line;
    ASSERT_TRUE(m.program->ReadLineStartingWith("", &line, kWait));
    if (line.rfind("refused", 0) == 0) {
        // Root may always make the namespaces, as CI runs: a refusal there is
        // a fault, not a reason to skip.
        ASSERT_NE(geteuid(), 0u) << line;
        GTEST_SKIP() << "this machine refuses a private user and mount namespace (" << line
                     << "), so there is no fake chip to take away";
    }
    ASSERT_EQ(line, "ready");
    // The fake chip reads 45 degrees at first.
    ASSERT_TRUE(m.WaitUntilMiddleLineShows(45)) << m.program->Stderr();

    m.program->WriteLine("vanish");
    ASSERT_TRUE(m.program->ReadLineStartingWith("ok", &line, kWait));
    // With the chip gone its line is missing: blank, not a made-up reading.
    EXPECT_TRUE(E2e::WaitUntil([&] { return m.MiddleLineBlank(); }, kWait))
        << "the readouts kept the vanished chip's values";
    EXPECT_TRUE(m.program->Running()) << m.program->Stderr();

    m.program->WriteLine("return 57");
    ASSERT_TRUE(m.program->ReadLineStartingWith("ok", &line, kWait));
    EXPECT_TRUE(m.WaitUntilMiddleLineShows(57, kChipWait))
        << "the chip was not found again under its new number";

    E2e::SendDeleteWindow(m.x->Connection(), m.window);
    EXPECT_TRUE(m.program->ReadLineStartingWith("exit", &line, kWait));
    EXPECT_EQ(line, "exit 0");
    EXPECT_EQ(m.program->Wait(kWait), 0);
}

} // namespace
