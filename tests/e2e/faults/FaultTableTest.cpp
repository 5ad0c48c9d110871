// The table of faults: each row is a fault or an odd input the monitor meets
// on a real X server (what its settings path holds, its window moved by
// someone else, a signal, a lost server or window manager, racing launches),
// what happens while it runs, and what must hold afterwards: its exit status,
// where its window stood, the settings file's bytes. Rows whose run under the
// sanitizers adds nothing run in the release build only.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "MonitorRun.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using E2e::LittleEndian;

constexpr int kWait = E2e::kMonitorWait;

// The monitor's run for one row, and what a row does to it.
class FaultRun : public E2e::MonitorRun {
public:
    using MonitorRun::MonitorRun;

    // Starts the monitor on the sensor source with these environment entries
    // over the run's own, and launches more copies at the same moment; waits
    // for the window with this title. The user's folder for locks and
    // sockets, where the runtime folder is passed over, is the run's own too.
    Window Start(const std::vector<std::string>& environment, int launches,
                 const std::string& source = "simulated", const char* title = E2e::kMonitorTitle) {
        const std::string temporary = home.Root() + "/tmp";
        mkdir(temporary.c_str(), 0700);
        std::vector<std::string> env = Environment(source);
        env.push_back("TMPDIR=" + temporary);
        for (const std::string& entry : environment) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            env.push_back(entry);
        }
        program = std::make_unique<E2e::Process>(std::vector<std::string>{SORVANE}, env);
        for (int i = 1; i < launches; i++)
            others.push_back(
                std::make_unique<E2e::Process>(std::vector<std::string>{SORVANE}, env));
        window = x->WaitForWindow(title, kWait);
        return window;
    }

    // Moves the window as another client does. Under a window manager this
    // is a request the manager carries out, as for a drag.
    void MoveByAnotherClient(int left, int top) {
        XMoveWindow(x->Connection(), window, left, top);
        XSync(x->Connection(), False);
        EXPECT_TRUE(WaitForPosition(left, top));
    }

    void SendDeleteWindow() { E2e::SendDeleteWindow(x->Connection(), window); }

    // Every copy launched, the first among them.
    std::vector<E2e::Process*> Copies() const {
        std::vector<E2e::Process*> copies = {program.get()};
        for (const auto& other : others)
            copies.push_back(other.get());
        return copies;
    }

    std::vector<std::unique_ptr<E2e::Process>> others;
};

struct Fault {
    const char* name = "";
    bool windowManager = false;
    // The screen's size and depth.
    int width = 1024;
    int height = 768;
    int depth = 24;
    // Xvfb's own arguments beyond the harness's.
    std::vector<std::string> serverArguments = {};
    // Whether the run under the sanitizers can show more than the release run.
    bool underSanitizers = false;
    // What the home holds before the start, beyond an empty settings folder.
    std::function<void(FaultRun&)> before = {};
    // NAME=value entries over the run's environment.
    std::vector<std::string> environment = {};
    // Copies launched at the same moment.
    int launches = 1;
    // No sensor: the stop alert comes first, and the row acts while it is up.
    bool stopAlert = false;
    // What happens once the window shows; it ends the program. Empty: a
    // polite close, as from the window manager's close button.
    std::function<void(FaultRun&)> act = {};
    // Where the window shows at first.
    int left = 880;
    int top = 718;
    int status = 0;
    // The settings file's bytes at the end; empty: check says what holds.
    std::vector<unsigned char> settings = {};
    std::function<void(FaultRun&)> check = {};
};

void Settings(FaultRun& run, float left, float top) {
    run.WriteSettings(LittleEndian({left, top}));
}

bool IsFifo(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

void Sleep(int ms) {
    usleep(useconds_t(ms) * 1000);
}

// A save that fails leaves no settings file and says so, once, with the
// path and the reason.
std::function<void(FaultRun&)> NoSettingsFileAndOneWord(const char* reason) {
    return [reason](FaultRun& run) {
        struct stat st;
        EXPECT_NE(lstat(run.SettingsPath().c_str(), &st), 0) << "a settings file was written";
        EXPECT_EQ(run.program->Stderr(), "sorvane: the window position is not saved in " +
                                             run.SettingsPath() + ": " + reason + "\n");
    };
}

// The X server stops reading (stopped, or hung) while the monitor sends it
// pictures, until the connection's buffer is full and the window's thread
// waits inside the X library; a termination signal still ends the program in
// time, with the position saved. The server is resumed afterwards, to be
// ended by its pid as every server is.
void ATerminationSignalWhileTheServerReadsNothing(FaultRun& run) {
    // Moved first, so that only a save at the end keeps the new place.
    run.MoveByAnotherClient(60 * 4, 50 * 4);
    const pid_t server = run.server.ServerPid();
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    // Ticks and refreshes at scale 4 without shared memory fill the buffer
    // within a second or two.
    Sleep(4000);
    const auto start = std::chrono::steady_clock::now();
    run.program->Signal(SIGTERM);
    const int status = run.program->Wait(5000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    kill(server, SIGCONT);
    EXPECT_EQ(status, 0);
    EXPECT_LT(took.count(), 2000) << "the program took " << took.count() << " ms to end";
}

void NothingSaid(FaultRun& run) {
    EXPECT_EQ(run.program->Stderr(), "");
}

// Two monitors side by side: the left one of the screen's full height holds
// the screen's output, the right one is shorter. The screen is 1824 by 768.
void TwoMonitors(FaultRun& run) {
    ASSERT_EQ(run.server.RunClient(
                  {"/usr/bin/xrandr", "--setmonitor", "left", "1024/270x768/200+0+0", "screen"}),
              0);
    ASSERT_EQ(run.server.RunClient(
                  {"/usr/bin/xrandr", "--setmonitor", "right", "800/210x600/160+1024+0", "none"}),
              0);
}

// After a few ticks the window holds the picture in the colours of its
// visual, as far as its depth holds them: the bar's outline, the black gap
// row, the segments lit green or unlit grey or under the red marker. Then it
// closes, and nothing was said.
void ThePictureInTheDepthsColours(FaultRun& run) {
    Sleep(1200);
    const std::vector<uint32_t> pixels = run.x->ReadWindowColours(run.window, 215, 47);
    ASSERT_EQ(pixels.size(), 215u * 47u);
    auto at = [&](int x, int y) { return pixels[size_t(y) * 215 + size_t(x)]; };
    auto held = [&](uint32_t rgb) { return run.x->AsHeldBy(run.window, rgb); };
    const uint32_t frameGrey = held(0x787878);
    EXPECT_EQ(at(28, 1), frameGrey);
    EXPECT_EQ(at(28 + 140, 1), frameGrey);
    EXPECT_EQ(at(60, 0), frameGrey);
    EXPECT_EQ(at(60, 14), frameGrey);
    EXPECT_EQ(at(28 + 7, 1), held(0)) << "the gap row is black";
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        const uint32_t segment = at(28 + 7 * i + 3, 8);
        EXPECT_TRUE(segment == held(uint32_t(80 + 8 * i) << 8) || segment == held(0x4b4b4b) ||
                    segment == held(0xff0000))
            << std::hex << segment;
    }
    run.SendDeleteWindow();
}

// Makes the settings folder unfit for a save while the monitor runs, then
// closes it: the save fails.
std::function<void(FaultRun&)>
SpoilSettingsFolderAndClose(void (*spoil)(const std::string& folder)) {
    return [spoil](FaultRun& run) {
        spoil(run.home.ConfigHome());
        run.SendDeleteWindow();
    };
}

// The window started at a stored place and moved once, after delayMs, by
// another client.
Fault MovedOnce(const char* name, bool windowManager, int delayMs, bool underSanitizers = false) {
    return {.name = name,
            .windowManager = windowManager,
            .underSanitizers = underSanitizers,
            .before = [](FaultRun& run) { Settings(run, 300, 200); },
            .act =
                [delayMs](FaultRun& run) {
                    Sleep(delayMs);
                    run.MoveByAnotherClient(500, 400);
                    run.SendDeleteWindow();
                },
            .left = 300,
            .top = 200,
            .settings = LittleEndian({500, 400})};
}

// The window at a stored place on a screen of the given depth, its picture in
// that depth's colours.
Fault PictureAtDepth(const char* name, int depth, bool underSanitizers = false) {
    return {.name = name,
            .depth = depth,
            .underSanitizers = underSanitizers,
            .before = [](FaultRun& run) { Settings(run, 100, 100); },
            .act = ThePictureInTheDepthsColours,
            .left = 100,
            .top = 100,
            .settings = LittleEndian({100, 100}),
            .check = NothingSaid};
}

const Fault kFaults[] = {
    // A fresh account: no settings folder yet. The first quit makes it.
    {.name = "NoSettingsFolderIsMadePrivateAtTheFirstQuit",
     .underSanitizers = true,
     .before = [](FaultRun& run) { ASSERT_EQ(rmdir(run.home.ConfigHome().c_str()), 0); },
     .settings = LittleEndian({880, 718}),
     .check =
         [](FaultRun& run) {
             struct stat st;
             ASSERT_EQ(stat(run.home.ConfigHome().c_str(), &st), 0);
             EXPECT_TRUE(S_ISDIR(st.st_mode));
             EXPECT_EQ(st.st_mode & 077, 0u) << "the settings folder is open to others";
         }},
    {.name = "AFileInTheSettingsFoldersPlaceAtQuitIsSaidOnce",
     .act = SpoilSettingsFolderAndClose([](const std::string& folder) {
         ASSERT_EQ(rmdir(folder.c_str()), 0);
         std::ofstream(folder) << "not a folder\n";
     }),
     .check = NoSettingsFileAndOneWord("not a directory")},
    {.name = "ASettingsFolderWithoutWritePermissionAtQuitIsSaidOnce",
     .act = SpoilSettingsFolderAndClose([](const std::string& folder) {
         // Root writes anyway: a file in the folder's place shows the same
         // for every user.
         if (geteuid() == 0) {
             ASSERT_EQ(rmdir(folder.c_str()), 0);
             std::ofstream(folder) << "not a folder\n";
         } else {
             ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
         }
     }),
     .check =
         [](FaultRun& run) {
             NoSettingsFileAndOneWord(geteuid() == 0 ? "not a directory"
                                                     : "permission denied")(run);
             chmod(run.home.ConfigHome().c_str(), 0700);
         }},

    // Only a regular file holds settings. Whatever else is at the path is no
    // settings file: the start neither waits for a FIFO's other end nor reads
    // a device as a position, and the quit writes nothing there.
    {.name = "AFifoAtTheSettingsPathIsNoSettingsFile",
     .underSanitizers = true,
     .before = [](FaultRun& run) { ASSERT_EQ(mkfifo(run.SettingsPath().c_str(), 0600), 0); },
     .check = [](FaultRun& run) { EXPECT_TRUE(IsFifo(run.SettingsPath())); }},
    {.name = "ALinkToADeviceAtTheSettingsPathIsNoSettingsFile",
     .before =
         [](FaultRun& run) { ASSERT_EQ(symlink("/dev/zero", run.SettingsPath().c_str()), 0); },
     .check =
         [](FaultRun& run) {
             EXPECT_EQ(std::filesystem::read_symlink(run.SettingsPath()), "/dev/zero");
         }},
    // A dotfile manager's link: read and saved through, the link kept, the
    // bytes after the position kept.
    {.name = "ALinkedSettingsFileIsReadAndSavedThroughTheLink",
     .before =
         [](FaultRun& run) {
             std::vector<unsigned char> bytes = LittleEndian({300, 200});
             bytes.push_back('!');
             run.WriteSettings(bytes);
             const std::string kept = run.home.Root() + "/kept-settings";
             ASSERT_EQ(rename(run.SettingsPath().c_str(), kept.c_str()), 0);
             ASSERT_EQ(symlink(kept.c_str(), run.SettingsPath().c_str()), 0);
         },
     .act =
         [](FaultRun& run) {
             run.MoveByAnotherClient(500, 400);
             run.SendDeleteWindow();
         },
     .left = 300,
     .top = 200,
     .check =
         [](FaultRun& run) {
             EXPECT_TRUE(std::filesystem::is_symlink(run.SettingsPath()));
             std::vector<unsigned char> expected = LittleEndian({500, 400});
             expected.push_back('!');
             EXPECT_EQ(run.ReadSettings(), expected);
         }},

    // A runtime folder the XDG rules say to ignore is passed over for the
    // user's own folder: no false stop alert, the window shows.
    {.name = "AGroupWritableRuntimeFolderIsPassedOver",
     .underSanitizers = true,
     .before = [](FaultRun& run) { ASSERT_EQ(chmod(run.home.RuntimeDir().c_str(), 0770), 0); },
     .settings = LittleEndian({880, 718})},
    {.name = "ARelativeRuntimeFolderIsPassedOver",
     .environment = {"XDG_RUNTIME_DIR=runtime"},
     .settings = LittleEndian({880, 718})},

    // The window moved once by someone else is saved where it stands, also
    // right after the start and when the start moved it to a stored place.
    MovedOnce("AMoveByAnotherClientRightAfterTheStartIsSaved", false, 0, true),
    MovedOnce("AMoveByAnotherClientASecondAfterTheStartIsSaved", false, 1000),
    MovedOnce("AMoveThroughOpenboxRightAfterTheStartIsSaved", true, 0, true),
    MovedOnce("AMoveThroughOpenboxASecondAfterTheStartIsSaved", true, 1000),
    {.name = "AMoveFromTheFirstStartsCornerIsSaved",
     .act =
         [](FaultRun& run) {
             run.MoveByAnotherClient(100, 50);
             run.SendDeleteWindow();
         },
     .settings = LittleEndian({100, 50})},
    // Nothing drifts: a start and a quit with no move between save what the
    // last quit saved, here for a stored place that counts back from the
    // limits.
    {.name = "StartQuitAndStartAgainUnderOpenboxSaveTheSameBytes",
     .windowManager = true,
     .before = [](FaultRun& run) { Settings(run, 2000000 - 10, 2000000 - 10); },
     .act =
         [](FaultRun& run) {
             run.SendDeleteWindow();
             ASSERT_EQ(run.program->Wait(kWait), 0);
             ASSERT_EQ(run.ReadSettings(), LittleEndian({870, 708}));
             ASSERT_NE(run.Start({}, 1), None);
             EXPECT_TRUE(run.WaitForPosition(870, 708));
             run.SendDeleteWindow();
         },
     .left = 870,
     .top = 708,
     .settings = LittleEndian({870, 708})},

    // A quit request from outside while the stop alert is up closes it as its
    // button would; start-up goes on, and the quit ends the program with the
    // position saved as after any quit.
    {.name = "AHangupWhileTheStopAlertIsUpUnderOpenboxEndsTheProgram",
     .windowManager = true,
     .underSanitizers = true,
     .stopAlert = true,
     .act = [](FaultRun& run) { run.program->Signal(SIGHUP); },
     .settings = LittleEndian({880, 718})},
    {.name = "AnInterruptWhileTheStopAlertIsUpEndsTheProgram",
     .stopAlert = true,
     .act = [](FaultRun& run) { run.program->Signal(SIGINT); },
     .settings = LittleEndian({880, 718})},

    // What the monitor survived before: a logout's hangup, a killed server or
    // window manager, a smaller screen, launches that race.
    {.name = "AHangupUnderOpenboxSavesThePosition",
     .windowManager = true,
     .before = [](FaultRun& run) { Settings(run, 100, 100); },
     .act = [](FaultRun& run) { run.program->Signal(SIGHUP); },
     .left = 100,
     .top = 100,
     .settings = LittleEndian({100, 100})},
    {.name = "AKilledServerUnderOpenboxSavesThePosition",
     .windowManager = true,
     .underSanitizers = true,
     .before = [](FaultRun& run) { Settings(run, 100, 100); },
     .act = [](FaultRun& run) { run.server.KillServer(); },
     .left = 100,
     .top = 100,
     .settings = LittleEndian({100, 100}),
     .check =
         [](FaultRun& run) {
             const std::string text = run.program->Stderr();
             EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
         }},
    {.name = "AKilledWindowManagerLeavesTheWindowWhereItStands",
     .windowManager = true,
     .before = [](FaultRun& run) { Settings(run, 300, 200); },
     .act =
         [](FaultRun& run) {
             run.server.KillWindowManager();
             EXPECT_TRUE(
                 E2e::WaitUntil([&] { return run.x->TopLevelOf(run.window) == run.window; }, kWait))
                 << "the window never came back to the root";
             EXPECT_TRUE(run.WaitForPosition(300, 200));
             run.MoveByAnotherClient(450, 350);
             run.SendDeleteWindow();
         },
     .left = 300,
     .top = 200,
     .settings = LittleEndian({450, 350})},
    {.name = "ASmallerScreenUnderOpenboxPullsTheWindowIn",
     .windowManager = true,
     .act =
         [](FaultRun& run) {
             ASSERT_TRUE(run.server.SetScreenSize(800, 600));
             EXPECT_TRUE(run.WaitForPosition(800 - 1 - 143, 600 - 1 - 49));
             run.SendDeleteWindow();
         },
     .settings = LittleEndian({656, 550})},
    // With several monitors the window keeps to the one it is on, or the
    // nearest: a place saved on a monitor that has gone, a stored place below
    // a shorter monitor, the first start's corner.
    {.name = "APlaceSavedOnAMonitorSinceRemovedOpensOnTheOther",
     .width = 1824,
     .before =
         [](FaultRun& run) {
             TwoMonitors(run);
             Settings(run, 1400, 300);
             ASSERT_EQ(run.server.RunClient({"/usr/bin/xrandr", "--delmonitor", "right"}), 0);
         },
     .left = 880,
     .top = 300,
     .settings = LittleEndian({880, 300})},
    {.name = "AStoredPlaceBelowAShorterMonitorIsPulledOntoIt",
     .width = 1824,
     .before =
         [](FaultRun& run) {
             TwoMonitors(run);
             Settings(run, 1400, 700);
         },
     .left = 1400,
     .top = 550,
     .settings = LittleEndian({1400, 550})},
    {.name = "TheFirstStartOnTwoMonitorsOpensInTheNearestMonitorsCorner",
     .width = 1824,
     .before = TwoMonitors,
     .left = 1680,
     .top = 550,
     .settings = LittleEndian({1680, 550})},

    // A screen of any depth that has a TrueColor visual shows the picture.
    PictureAtDepth("AScreenOfDepth8ShowsThePicture", 8, true),
    PictureAtDepth("AScreenOfDepth15ShowsThePicture", 15),
    PictureAtDepth("AScreenOfDepth16ShowsThePicture", 16, true),
    PictureAtDepth("AScreenOfDepth24ShowsThePicture", 24),
    PictureAtDepth("AScreenOfDepth30ShowsThePicture", 30, true),

    {.name = "ATerminationSignalEndsTheProgramInTimeWhileTheServerReadsNothing",
     .serverArguments = {"-extension", "MIT-SHM"},
     .underSanitizers = true,
     .before = [](FaultRun& run) { Settings(run, 100, 100); },
     .environment = {"GDK_SCALE=4"},
     .act = ATerminationSignalWhileTheServerReadsNothing,
     .left = 400,
     .top = 400,
     .settings = LittleEndian({60, 50})},

    // Whichever copy wins shows the one window; the others end at once.
    {.name = "RacingLaunchesShowOneWindow",
     .underSanitizers = true,
     .launches = 3,
     .act =
         [](FaultRun& run) {
             const std::vector<E2e::Process*> copies = run.Copies();
             auto running = [&] {
                 return std::count_if(copies.begin(), copies.end(),
                                      [](E2e::Process* copy) { return copy->Running(); });
             };
             EXPECT_TRUE(E2e::WaitUntil([&] { return running() <= 1; }, kWait));
             EXPECT_EQ(running(), 1) << "no copy kept the window";
             run.SendDeleteWindow();
         }},
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

std::string FaultName(const testing::TestParamInfo<Fault>& info) {
    return info.param.name;
}

class FaultTable : public testing::TestWithParam<Fault> {};

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, testing::ValuesIn(kFaults), FaultName);

TEST_P(FaultTable, WhatMustHoldAfterwardsHolds) {
    const Fault& fault = GetParam();
#ifdef SORVANE_SANITIZED
    if (!fault.underSanitizers)
        GTEST_SKIP() << "the release run shows all this row can show";
#endif
    E2e::XServerOptions options;
    options.windowManager = fault.windowManager;
    options.width = fault.width;
    options.height = fault.height;
    options.depth = fault.depth;
    options.extraArguments = fault.serverArguments;
    FaultRun run(options);
    ASSERT_TRUE(run.server.Ready()) << run.server.Failure();
    if (fault.before)
        fault.before(run);
    if (fault.stopAlert) {
        ASSERT_NE(run.Start(fault.environment, fault.launches, "none", "Error"), None)
            << run.program->Stderr();
    } else {
        ASSERT_NE(run.Start(fault.environment, fault.launches), None) << run.program->Stderr();
        EXPECT_TRUE(run.WaitForPosition(fault.left, fault.top));
    }
    if (fault.act)
        fault.act(run);
    else
        run.SendDeleteWindow();
    for (E2e::Process* copy : run.Copies())
        EXPECT_EQ(copy->Wait(kWait), fault.status) << copy->Stderr();
    if (!fault.settings.empty()) {
        EXPECT_EQ(run.ReadSettings(), fault.settings);
    }
    if (fault.check)
        fault.check(run);
}

} // namespace
