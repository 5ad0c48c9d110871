// The X11 display under a real server: a platform window driven by x11_probe,
// looked at from the outside as a user and a window manager see it.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "E2eHarness.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int kWait = 10000;
constexpr const char* kTitle = "Sorvane probe";
constexpr uint32_t kRed = 0xff0000;
constexpr uint32_t kBlue = 0x0000ff;

struct BRectLike {
    float left = 0, top = 0, right = 0, bottom = 0;
};

struct Traffic {
    unsigned long long requests = 0;
    int sharedMemory = -1;
};

// One server (with or without openbox), one probe window on it, and the
// test's own connection.
class ProbeSession {
public:
    // prepare runs against the server before the probe starts.
    explicit ProbeSession(const E2e::XServerOptions& options,
                          const std::function<void(E2e::XServer&)>& prepare = {})
        : server(options) {
        if (!server.Ready())
            return;
        if (prepare)
            prepare(server);
        probe = std::make_unique<E2e::Process>(std::vector<std::string>{X11_PROBE},
                                               server.Environment(home), true);
        x = std::make_unique<E2e::XClient>(server.Name());
    }

    // Sends a command and returns its answer, which starts with expect.
    std::string Command(const std::string& command, const std::string& expect = "ok") {
        std::string answer;
        probe->WriteLine(command);
        EXPECT_TRUE(probe->ReadLineStartingWith(expect, &answer, kWait))
            << "no answer to " << command << "; stderr: " << probe->Stderr();
        return answer;
    }

    std::string Notice(const std::string& what) {
        std::string line;
        EXPECT_TRUE(probe->ReadLineStartingWith("notice " + what, &line, kWait))
            << "no notice " << what << "; stderr: " << probe->Stderr();
        return line;
    }

    Window Show() {
        Command("show");
        window = x->WaitForWindow(kTitle, kWait);
        EXPECT_NE(window, None) << "no window titled " << kTitle;
        return window;
    }

    BRectLike Frame();

    Traffic ReadTraffic() {
        Traffic t;
        const std::string line = Command("traffic", "traffic");
        sscanf(line.c_str(), "traffic %llu %d", &t.requests, &t.sharedMemory);
        return t;
    }

    bool WaitForPosition(int wantX, int wantY) {
        int atX = 0, atY = 0;
        const bool there = x->WaitForPosition(window, wantX, wantY, kWait, &atX, &atY);
        if (!there)
            ADD_FAILURE() << "window at (" << atX << ", " << atY << "), not (" << wantX << ", "
                          << wantY << ")";
        return there;
    }

    bool WaitForPixel(int px, int py, uint32_t want) {
        return E2e::WaitUntil([&] { return x->ScreenPixel(px, py) == want; }, kWait);
    }

    E2e::TestHome home;
    E2e::XServer server;
    std::unique_ptr<E2e::Process> probe;
    std::unique_ptr<E2e::XClient> x;
    Window window = None;
};

BRectLike ParseRect(const std::string& line, const char* prefix) {
    BRectLike r;
    const std::string format = std::string(prefix) + " %f %f %f %f";
    sscanf(line.c_str(), format.c_str(), &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

BRectLike ProbeSession::Frame() {
    return ParseRect(Command("frame", "frame"), "frame");
}

std::string ManagerName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "UnderOpenbox" : "WithoutWindowManager";
}

class X11WindowTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        E2e::XServerOptions options;
        options.windowManager = GetParam();
        session = std::make_unique<ProbeSession>(options);
        ASSERT_TRUE(session->server.Ready()) << session->server.Failure();
    }
    std::unique_ptr<ProbeSession> session;
};

INSTANTIATE_TEST_SUITE_P(Managers, X11WindowTest, ::testing::Values(false, true), ManagerName);

TEST_P(X11WindowTest, WindowCarriesTitleTypeClassAndFixedSize) {
    ProbeSession& s = *session;
    const Window w = s.Show();
    ASSERT_NE(w, None);
    E2e::XClient& x = *s.x;

    EXPECT_EQ(x.StringProperty(w, "_NET_WM_NAME"), kTitle);
    EXPECT_EQ(x.StringProperty(w, "WM_NAME"), kTitle);
    EXPECT_EQ(x.AtomProperty(w, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_UTILITY"});
    std::string instance, className;
    ASSERT_TRUE(x.Class(w, &instance, &className));
    EXPECT_EQ(instance, "x11_probe");
    EXPECT_EQ(className, "X11_probe");
    const std::vector<std::string> protocols = x.AtomProperty(w, "WM_PROTOCOLS");
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "WM_DELETE_WINDOW"), protocols.end());

    XSizeHints hints{};
    ASSERT_TRUE(x.NormalHints(w, &hints));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, 60);
    EXPECT_EQ(hints.max_width, 60);
    EXPECT_EQ(hints.min_height, 40);
    EXPECT_EQ(hints.max_height, 40);
    EXPECT_TRUE(hints.flags & PWinGravity);
    EXPECT_EQ(hints.win_gravity, StaticGravity);
    EXPECT_TRUE(hints.flags & USPosition);

    // Motif functions: move (4), minimise (8) and close (32); no resize (2), no maximise (16).
    const std::vector<long> motif = x.CardinalProperty(w, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0] & 1, 1);
    EXPECT_EQ(motif[1], 4 | 8 | 32);

    if (GetParam()) {
        // What the window manager made of it.
        std::vector<std::string> allowed;
        E2e::WaitUntil(
            [&] {
                allowed = x.AtomProperty(w, "_NET_WM_ALLOWED_ACTIONS");
                return !allowed.empty();
            },
            kWait);
        for (const char* forbidden : {"_NET_WM_ACTION_MAXIMIZE_HORZ",
                                      "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"}) {
            SCOPED_TRACE(forbidden);
            EXPECT_EQ(std::find(allowed.begin(), allowed.end(), forbidden), allowed.end());
        }
        for (const char* kept : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"}) {
            SCOPED_TRACE(kept);
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), kept), allowed.end());
        }
    }

    // A title beyond ASCII: UTF-8 for EWMH, Latin-1 where WM_NAME can hold it.
    s.Command("title Gr\xc3\xbc\xc3\x9f"
              "e");
    EXPECT_TRUE(E2e::WaitUntil(
        [&] {
            return x.StringProperty(w, "_NET_WM_NAME") == "Gr\xc3\xbc\xc3\x9f"
                                                          "e";
        },
        kWait));
    EXPECT_EQ(x.StringProperty(w, "WM_NAME"), "Gr\xfc\xdf"
                                              "e");

    // Every title's WM_NAME is what Xlib's own conversion makes of it, of
    // the same type: STRING where it fits Latin-1, compound text otherwise.
    const char* const titles[] = {
        "BP6 CPU Monitor",
        "\xc2\xa1! Caf\xc3\xa9 \xc3\xbf\xc2\xa0!",
        "\xce\xa9 and \xe2\x82\xac",
        "\xe6\x97\xa5\xe6\x9c\xac",
        "tab\there",
        "\xc2\x85 a C1 control",
        "bad \xff byte",
    };
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        s.Command(std::string("title ") + title);
        EXPECT_TRUE(
            E2e::WaitUntil([&] { return x.StringProperty(w, "_NET_WM_NAME") == title; }, kWait));
        XTextProperty expected{};
        char* list[] = {const_cast<char*>(title)};
        ASSERT_GE(Xutf8TextListToTextProperty(x.Connection(), list, 1, XStdICCTextStyle, &expected),
                  Success);
        std::string type;
        EXPECT_EQ(x.StringProperty(w, "WM_NAME", &type),
                  std::string(reinterpret_cast<char*>(expected.value), expected.nitems));
        char* expectedType = XGetAtomName(x.Connection(), expected.encoding);
        EXPECT_EQ(type, expectedType);
        XFree(expectedType);
        XFree(expected.value);
    }
}

TEST_P(X11WindowTest, MoveToPlacesTheContentAreaExactly) {
    ProbeSession& s = *session;
    s.Command("move 100 200");
    ASSERT_NE(s.Show(), None);
    EXPECT_TRUE(s.WaitForPosition(100, 200));

    struct Case {
        float x, y;
    };
    for (const Case c : {Case{300, 250}, Case{0, 0}, Case{880, 718}, Case{-20, 10}}) {
        SCOPED_TRACE(testing::Message() << "MoveTo(" << c.x << ", " << c.y << ")");
        s.Command("move " + std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_TRUE(s.WaitForPosition(int(c.x), int(c.y)));
        const BRectLike frame = s.Frame();
        EXPECT_EQ(frame.left, c.x);
        EXPECT_EQ(frame.top, c.y);
    }
}

TEST_P(X11WindowTest, FarPositionsAreKeptAndOnlyClampedForX) {
    ProbeSession& s = *session;
    ASSERT_NE(s.Show(), None);
    struct Case {
        const char* command;
        float x, y;
    };
    for (const Case c :
         {Case{"move 1000000 1999990", 1000000, 1999990}, Case{"move -70000 5", -70000, 5}}) {
        SCOPED_TRACE(c.command);
        s.Command(c.command);
        // Let the server's answers to the move arrive before asking.
        s.Command("screen", "screen");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const BRectLike frame = s.Frame();
        EXPECT_EQ(frame.left, c.x);
        EXPECT_EQ(frame.top, c.y);
    }
    if (!GetParam()) {
        int atX = 0, atY = 0;
        ASSERT_TRUE(s.x->RootPosition(s.window, &atX, &atY));
        EXPECT_EQ(atX, -32768);
        EXPECT_EQ(atY, 5);
    }
}

TEST_P(X11WindowTest, MoveByAnotherClientIsReportedAsTheNewFrame) {
    ProbeSession& s = *session;
    s.Command("move 50 60");
    ASSERT_NE(s.Show(), None);
    ASSERT_TRUE(s.WaitForPosition(50, 60));
    // Without a window manager this moves the window itself; under one it is
    // a request the manager carries out, as for a drag.
    XMoveWindow(s.x->Connection(), s.window, 400, 300);
    XSync(s.x->Connection(), False);
    ASSERT_TRUE(s.WaitForPosition(400, 300));
    BRectLike frame;
    EXPECT_TRUE(E2e::WaitUntil(
        [&] {
            frame = s.Frame();
            return frame.left == 400 && frame.top == 300;
        },
        kWait))
        << "frame " << frame.left << ", " << frame.top;
    EXPECT_EQ(frame.right - frame.left, 59);
}

TEST_P(X11WindowTest, PresentedPixelsReachTheScreenAndExposesNeedNoDraw) {
    ProbeSession& s = *session;
    s.Command("move 200 100");
    ASSERT_NE(s.Show(), None);
    ASSERT_TRUE(s.WaitForPosition(200, 100));
    EXPECT_TRUE(s.WaitForPixel(200, 100, kRed));
    EXPECT_EQ(s.x->ScreenPixel(229, 139), kRed);
    EXPECT_EQ(s.x->ScreenPixel(230, 100), kBlue);
    EXPECT_EQ(s.x->ScreenPixel(259, 139), kBlue);

    s.Command("paint 10 10 12 11 0 255 0");
    EXPECT_TRUE(s.WaitForPixel(210, 110, 0x00ff00));
    EXPECT_EQ(s.x->ScreenPixel(212, 111), 0x00ff00u);
    EXPECT_EQ(s.x->ScreenPixel(213, 111), kRed);

    const std::string before = s.Command("draws", "draws");
    s.x->CoverAndUncover(190, 90, 100, 70);
    EXPECT_TRUE(s.WaitForPixel(200, 100, kRed));
    EXPECT_EQ(s.x->ScreenPixel(211, 110), 0x00ff00u);
    EXPECT_EQ(s.x->ScreenPixel(259, 139), kBlue);
    EXPECT_EQ(s.Command("draws", "draws"), before);
}

// The display thread answers an expose by itself: a hook that keeps the
// window's thread busy leaves no hole in the window.
TEST_P(X11WindowTest, ExposesAreAnsweredWhileTheWindowsThreadIsBusy) {
    ProbeSession& s = *session;
    s.Command("move 200 100");
    ASSERT_NE(s.Show(), None);
    ASSERT_TRUE(s.WaitForPixel(200, 100, kRed));
    s.Command("busy 3000");
    s.Notice("busy-start");
    s.x->CoverAndUncover(190, 90, 100, 70);
    EXPECT_TRUE(E2e::WaitUntil(
        [&] { return s.x->ScreenPixel(200, 100) == kRed && s.x->ScreenPixel(259, 139) == kBlue; },
        1500))
        << "the window showed nothing while its thread was busy";
    s.Notice("busy-done");
}

TEST_P(X11WindowTest, PixelsPaintedWhileHiddenShowWhenShownAgain) {
    ProbeSession& s = *session;
    s.Command("move 200 100");
    ASSERT_NE(s.Show(), None);
    ASSERT_TRUE(s.WaitForPixel(200, 100, kRed));
    s.Command("hide");
    ASSERT_TRUE(E2e::WaitUntil([&] { return !s.x->Viewable(s.window); }, kWait));
    s.Command("paint 0 0 9 9 255 255 0");
    s.Command("frame", "frame"); // the paint message has been handled
    s.Command("show");
    EXPECT_TRUE(s.WaitForPixel(200, 100, 0xffff00));
    EXPECT_EQ(s.x->ScreenPixel(209, 109), 0xffff00u);
    EXPECT_EQ(s.x->ScreenPixel(210, 110), kRed);
    EXPECT_EQ(s.x->ScreenPixel(259, 139), kBlue);
}

// While nobody can see the window it sends the server nothing, however much
// is painted; once it can be seen again it shows all of it at once, and
// sends each change again.
TEST_P(X11WindowTest, NothingIsSentWhileNobodyCanSeeTheWindowAndAllOfItWhenSeenAgain) {
    ProbeSession& s = *session;
    const auto xdotool = [&s](std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        EXPECT_EQ(s.server.RunClient(args), 0) << args[1];
    };
    const auto xset = [&s](const char* what) {
        EXPECT_EQ(s.server.RunClient({"/usr/bin/xset", "s", what}), 0) << what;
    };
    Window cover = None;
    struct Case {
        const char* name;
        bool needsManager;
        std::function<void()> hide;
        std::function<void()> reveal;
    };
    const Case cases[] = {
        {"minimised", true,
         [&] {
             xdotool({"windowminimize", std::to_string(s.window)});
         },
         [&] {
             xdotool({"windowactivate", std::to_string(s.window)});
         }},
        {"on another workspace", true,
         [&] {
             xdotool({"set_desktop", "1"});
         },
         [&] {
             xdotool({"set_desktop", "0"});
         }},
        {"covered by another window", false,
         [&] {
             XSetWindowAttributes attributes{};
             attributes.override_redirect = True;
             attributes.background_pixel = 0x00ff00;
             cover = XCreateWindow(s.x->Connection(), s.x->Root(), 0, 0, 300, 200, 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &attributes);
             XMapRaised(s.x->Connection(), cover);
             XSync(s.x->Connection(), False);
         },
         [&] {
             XDestroyWindow(s.x->Connection(), cover);
             XSync(s.x->Connection(), False);
         }},
        {"the screen saver on", false, [&] { xset("activate"); }, [&] { xset("reset"); }},
    };
    const auto sight = [&s] { return s.Command("sight", "sight"); };
    s.Command("move 10 10");
    ASSERT_NE(s.Show(), None);
    ASSERT_TRUE(s.WaitForPixel(10, 10, kRed));
    // Each case paints one colour more into the top-left corner.
    const uint32_t colours[] = {0xffff00, 0x00ffff, 0xff00ff, 0xffffff};
    int painted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsManager && !GetParam())
            continue;
        ASSERT_TRUE(E2e::WaitUntil([&] { return sight() == "sight 1"; }, kWait));
        c.hide();
        ASSERT_TRUE(E2e::WaitUntil([&] { return sight() == "sight 0"; }, kWait))
            << "the window never learnt that nobody can see it";
        const Traffic unseen = s.ReadTraffic();
        const uint32_t colour = colours[painted++];
        char paint[64];
        snprintf(paint, sizeof(paint), "paint 0 0 9 9 %u %u %u", colour >> 16, (colour >> 8) & 255,
                 colour & 255);
        s.Command("paint 20 0 21 1 0 0 0");
        s.Command(paint);
        // Messages are handled in order: once this one is, both paints are.
        s.Command("busy 0");
        s.Notice("busy-done");
        EXPECT_EQ(s.ReadTraffic().requests, unseen.requests) << "requests went out while unseen";

        c.reveal();
        ASSERT_TRUE(E2e::WaitUntil([&] { return sight() == "sight 1"; }, kWait));
        EXPECT_TRUE(s.WaitForPixel(10, 10, colour)) << std::hex << s.x->ScreenPixel(10, 10);
        EXPECT_EQ(s.x->ScreenPixel(19, 19), colour);
        EXPECT_EQ(s.x->ScreenPixel(30, 10), 0u) << "the other change went out too";
        EXPECT_EQ(s.x->ScreenPixel(20, 20), kRed);
        EXPECT_EQ(s.x->ScreenPixel(69, 49), kBlue);

        const Traffic seen = s.ReadTraffic();
        s.Command("paint 20 0 21 1 255 0 0");
        EXPECT_TRUE(s.WaitForPixel(30, 10, kRed)) << "a change after the window was seen again";
        EXPECT_EQ(s.ReadTraffic().requests, seen.requests + 1);
    }
    EXPECT_EQ(s.Command("draws", "draws"), "draws 1") << "the window was asked to draw again";
}

TEST_P(X11WindowTest, DeleteWindowMessageAsksTheWindowToClose) {
    ProbeSession& s = *session;
    s.Command("move 120 130");
    ASSERT_NE(s.Show(), None);
    E2e::SendDeleteWindow(s.x->Connection(), s.window);
    const BRectLike frame = ParseRect(s.Notice("quit-requested"), "notice quit-requested");
    EXPECT_EQ(frame.left, 120);
    EXPECT_EQ(frame.top, 130);
    EXPECT_TRUE(E2e::WaitUntil([&] { return !s.x->Exists(s.window); }, kWait));
}

TEST_P(X11WindowTest, CloseToolAsksTheWindowToClose) {
    ProbeSession& s = *session;
    ASSERT_NE(s.Show(), None);
    EXPECT_EQ(s.server.RunClient({CLOSE_TOOL, std::to_string(s.window)}), 0);
    s.Notice("quit-requested");
    EXPECT_TRUE(E2e::WaitUntil([&] { return !s.x->Exists(s.window); }, kWait));
    EXPECT_EQ(s.server.RunClient({CLOSE_TOOL, "nonsense"}), 2);
}

TEST_P(X11WindowTest, ActivateBringsTheWindowToTheFront) {
    ProbeSession& s = *session;
    ASSERT_NE(s.Show(), None);
    ::Display* d = s.x->Connection();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x00ff00;
    const Window other = XCreateWindow(d, s.x->Root(), 0, 0, 100, 100, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XStoreName(d, other, "cover");
    XMapRaised(d, other);
    XSync(d, False);
    ASSERT_NE(s.x->WaitForWindow("cover", kWait), None);
    const auto ours = [&] { return s.x->TopLevelOf(s.window); };
    const auto theirs = [&] { return s.x->TopLevelOf(other); };
    const auto oursOnTop = [&] {
        const std::vector<Window> order = s.x->Stacking();
        const auto a = std::find(order.begin(), order.end(), ours());
        const auto b = std::find(order.begin(), order.end(), theirs());
        return a != order.end() && b != order.end() && a > b;
    };
    ASSERT_TRUE(E2e::WaitUntil([&] { return !oursOnTop(); }, kWait));
    s.Command("activate");
    EXPECT_TRUE(E2e::WaitUntil(oursOnTop, kWait));
    XDestroyWindow(d, other);
    XSync(d, False);
}

TEST_P(X11WindowTest, IconsReachTheWindow) {
    ProbeSession& s = *session;
    ASSERT_NE(s.Show(), None);
    s.Command("icons");
    // Openbox puts its default icon on a window that has none, so the
    // property may hold that one first.
    std::vector<long> icon;
    EXPECT_TRUE(E2e::WaitUntil(
        [&] {
            icon = s.x->CardinalProperty(s.window, "_NET_WM_ICON");
            return icon.size() == size_t(2 + 16 * 16 + 2 + 32 * 32);
        },
        kWait));
    ASSERT_EQ(icon.size(), size_t(2 + 16 * 16 + 2 + 32 * 32));
    EXPECT_EQ(icon[0], 16);
    EXPECT_EQ(icon[1], 16);
    // Format-32 data comes back as long, sign-extended: compare 32 bits.
    EXPECT_EQ(uint32_t(icon[2]), 0xff00ff00u);
    EXPECT_EQ(icon[2 + 256], 32);
    EXPECT_EQ(icon[3 + 256], 32);
    EXPECT_EQ(uint32_t(icon.back()), 0xffff0000u);
}

TEST_P(X11WindowTest, ShrunkScreenIsReportedWithItsNewFrame) {
    ProbeSession& s = *session;
    ASSERT_NE(s.Show(), None);
    EXPECT_EQ(s.Command("screen", "screen"), "screen 0.0 0.0 1023.0 767.0");
    ASSERT_TRUE(s.server.SetScreenSize(800, 600));
    EXPECT_EQ(s.Notice("screen-changed"), "notice screen-changed 0.0 0.0 799.0 599.0");
    EXPECT_EQ(s.Command("screen", "screen"), "screen 0.0 0.0 799.0 599.0");
}

// Screen coordinates start at the primary monitor's left-top, wherever it
// lies on the X screen.
TEST(X11ScreenTest, PrimaryMonitorDefinesScreenCoordinates) {
    int monitorStatus = -1;
    ProbeSession s({}, [&](E2e::XServer& server) {
        monitorStatus = server.RunClient(
            {"/usr/bin/xrandr", "--setmonitor", "*right", "512/135x700/185+512+40", "none"});
    });
    ASSERT_TRUE(s.server.Ready()) << s.server.Failure();
    ASSERT_EQ(monitorStatus, 0);
    EXPECT_EQ(s.Command("screen", "screen"), "screen 0.0 0.0 511.0 699.0");
    s.Command("move 10 20");
    ASSERT_NE(s.Show(), None);
    EXPECT_TRUE(s.WaitForPosition(522, 60));

    XMoveWindow(s.x->Connection(), s.window, 600, 100);
    XSync(s.x->Connection(), False);
    BRectLike frame;
    EXPECT_TRUE(E2e::WaitUntil(
        [&] {
            frame = s.Frame();
            return frame.left == 88 && frame.top == 60;
        },
        kWait))
        << "frame " << frame.left << ", " << frame.top;
}

TEST_P(X11WindowTest, LosingTheServerIsReportedOnceAndEverythingAfterIsHarmless) {
    ProbeSession& s = *session;
    s.Command("move 1000000 30");
    ASSERT_NE(s.Show(), None);
    s.server.KillServer();
    // The platform's own frame survives: the move and resize after the loss
    // are kept, nothing reaches a server.
    EXPECT_EQ(s.Notice("lost"), "notice lost 5.0 5.0 25.0 25.0");
    EXPECT_EQ(s.probe->Wait(kWait), 0);
    const std::string errors = s.probe->Stderr();
    EXPECT_EQ(errors, "x11_probe: lost the connection to the X server\n");
}

// A size forced on the window from outside, as a compositor may: the picture
// stays at the left-top corner, black fills the rest, and an expose shows the
// same again.
TEST(X11ForcedSizeTest, BeyondThePictureTheWindowIsBlackNeverACopy) {
    ProbeSession s(E2e::XServerOptions{});
    ASSERT_TRUE(s.server.Ready()) << s.server.Failure();
    s.Command("move 200 100");
    ASSERT_NE(s.Show(), None);
    ASSERT_TRUE(s.WaitForPixel(200, 100, kRed));
    XResizeWindow(s.x->Connection(), s.window, 150, 100);
    XSync(s.x->Connection(), False);
    int width = 0, height = 0;
    ASSERT_TRUE(E2e::WaitUntil(
        [&] { return s.x->Size(s.window, &width, &height) && width == 150 && height == 100; },
        kWait));

    struct Point {
        const char* what;
        int x, y;
        uint32_t color;
    };
    const Point points[] = {
        {"the picture's left-top", 200, 100, kRed},
        {"the picture's right-bottom", 259, 139, kBlue},
        {"right of the picture, where a copy's red half would start", 260, 100, 0},
        {"below the picture, where a copy's red half would start", 200, 140, 0},
        {"diagonally past the picture", 260, 140, 0},
        {"the window's right-bottom", 349, 199, 0},
    };
    for (const char* when : {"after the resize", "after an expose"}) {
        SCOPED_TRACE(when);
        for (const Point& p : points) {
            SCOPED_TRACE(p.what);
            EXPECT_TRUE(s.WaitForPixel(p.x, p.y, p.color))
                << std::hex << "shows " << s.x->ScreenPixel(p.x, p.y);
        }
        s.x->CoverAndUncover(190, 90, 200, 130);
    }
    EXPECT_EQ(s.Command("draws", "draws"), "draws 1");
}

// A tick that paints what is already there sends nothing; a changed
// rectangle goes out as one image request straight onto the window.
class X11TrafficTest : public ::testing::TestWithParam<bool> {
protected:
    // The probe window, shown at (10, 10), sending its pixels through MIT-SHM
    // or plain image requests as the parameter says.
    void SetUp() override {
        E2e::XServerOptions options;
        if (!GetParam())
            options.extraArguments = {"-extension", "MIT-SHM"};
        session = std::make_unique<ProbeSession>(options);
        ProbeSession& s = *session;
        ASSERT_TRUE(s.server.Ready()) << s.server.Failure();
        s.Command("move 10 10");
        ASSERT_NE(s.Show(), None);
        ASSERT_TRUE(s.WaitForPixel(10, 10, kRed));
    }

    std::unique_ptr<ProbeSession> session;
};

INSTANTIATE_TEST_SUITE_P(Transfers, X11TrafficTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SharedMemory" : "PlainImages";
                         });

TEST_P(X11TrafficTest, UnchangedPulsesSendNothingAndAChangeIsOneRequest) {
    ProbeSession& s = *session;
    EXPECT_EQ(s.x->ScreenPixel(69, 49), kBlue);

    const Traffic before = s.ReadTraffic();
    EXPECT_EQ(before.sharedMemory, GetParam() ? 1 : 0);
    s.Command("steady 10");
    s.Notice("steady-done");
    const Traffic after = s.ReadTraffic();
    EXPECT_EQ(after.requests, before.requests);

    s.Command("paint 0 0 3 3 255 255 0");
    EXPECT_TRUE(s.WaitForPixel(13, 13, 0xffff00));
    const Traffic painted = s.ReadTraffic();
    EXPECT_EQ(painted.requests, after.requests + 1);
}

// The changes one message makes go out in one band where the server copies
// the pixels between them for less than a second request costs; far apart,
// each goes alone. A band sends the pixels between as they stand.
TEST_P(X11TrafficTest, ChangesOfOneMessageShareABandOnlyWhereThatIsCheaper) {
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        uint32_t painted;
        unsigned long long requests;
        // A screen pixel between the two, which keeps its colour.
        int betweenX;
        int betweenY;
        uint32_t between;
    };
    // The window stands at (10, 10); its left half is red, its right half
    // blue. The second paint's first pixel shows when both are done.
    const Case cases[] = {
        {"neighbours", "paint 0 0 1 1 255 255 0", "paint 4 0 5 1 255 255 0", 0xffff00, 1, 12, 10,
         kRed},
        {"far corners", "paint 0 38 1 39 0 255 0", "paint 58 0 59 1 0 255 0", 0x00ff00, 2, 40, 30,
         kBlue},
    };
    ProbeSession& s = *session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Traffic before = s.ReadTraffic();
        // Both paints wait in the queue while the window's thread is busy,
        // and so are handled as one batch with one present.
        s.Command("busy 500");
        s.Notice("busy-start");
        s.Command(c.first);
        s.Command(c.second);
        s.Notice("busy-done");
        int left = 0, top = 0;
        sscanf(c.second, "paint %d %d", &left, &top);
        EXPECT_TRUE(s.WaitForPixel(10 + left, 10 + top, c.painted));
        EXPECT_EQ(s.ReadTraffic().requests, before.requests + c.requests);
        EXPECT_EQ(s.x->ScreenPixel(c.betweenX, c.betweenY), c.between);
    }
}

} // namespace
