// The monitor under Wayland compositors with XWayland, as users of Wayland
// desktops run it: the compositor places the window itself, may force
// another size on it, and the program must still show and save what is
// really there.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "MonitorRun.h"

#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int kWait = E2e::kMonitorWait;

using E2e::LittleEndian;

struct Desktop {
    const char* name;
    E2e::Compositor compositor;
    // The size the compositor gives the window at first: sway makes a
    // floating window at least 50 rows tall, whatever its hints say.
    int width;
    int height;
};

const Desktop kDesktops[] = {
    {"Weston", E2e::Compositor::kWeston, 215, 47},
    {"Sway", E2e::Compositor::kSway, 215, 50},
};

class Compositor : public ::testing::TestWithParam<Desktop> {};

class Monitor : public E2e::MonitorRun {
public:
    explicit Monitor(E2e::Compositor compositor) : MonitorRun(Options(compositor)) {}

    static E2e::XServerOptions Options(E2e::Compositor compositor) {
        E2e::XServerOptions options;
        options.compositor = compositor;
        return options;
    }

    Window Start(const std::string& source = "simulated") {
        return MonitorRun::Start({SORVANE}, source);
    }
};

// The view at the window's top-left corner, once, and black everywhere
// beyond it, whatever size the window has.
void ExpectViewOnceAndBlackBeyond(E2e::MonitorRun& m, int width, int height) {
    E2e::WindowImage image;
    std::string error;
    ASSERT_TRUE(m.server.ReadWindow(m.window, &image, &error)) << error;
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    // The first bar's outline, frame grey, stands at the view's own place.
    EXPECT_EQ(image.At(28, 0), 0x787878u);
    EXPECT_EQ(image.At(168, 14), 0x787878u);
    int strays = 0;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            if ((x >= 215 || y >= 47) && image.At(x, y) != 0 && strays++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") beyond the view is " << std::hex
                              << image.At(x, y);
        }
    }
    EXPECT_EQ(strays, 0);
}

#define ASSERT_SERVER(m) ASSERT_TRUE((m).server.Ready()) << (m).server.Failure()

TEST_P(Compositor, TheWindowAppearsWithItsTitleAndAsksForItsOwnSize) {
    Monitor m(GetParam().compositor);
    ASSERT_SERVER(m);
    ASSERT_NE(m.Start(), None) << m.program->Stderr();
    EXPECT_EQ(m.x->StringProperty(m.window, "_NET_WM_NAME"), E2e::kMonitorTitle);
    XSizeHints hints{};
    ASSERT_TRUE(m.x->NormalHints(m.window, &hints));
    EXPECT_EQ(hints.min_width, 215);
    EXPECT_EQ(hints.max_width, 215);
    EXPECT_EQ(hints.min_height, 47);
    EXPECT_EQ(hints.max_height, 47);
    int width = 0, height = 0;
    ASSERT_TRUE(E2e::WaitUntil(
        [&] {
            return m.x->Size(m.window, &width, &height) && width == GetParam().width &&
                   height == GetParam().height;
        },
        kWait))
        << "the window is " << width << "x" << height;
    ExpectViewOnceAndBlackBeyond(m, width, height);
    EXPECT_EQ(m.Close(), 0) << m.program->Stderr();
}

// Both honour another client's resize whatever the size hints say: the view
// stays at the top-left corner at its own size, and everything beyond it is
// the view colour, black, with no second copy of the picture.
TEST_P(Compositor, AForcedSizeShowsTheViewOnceAndBlackBeyondIt) {
    Monitor m(GetParam().compositor);
    ASSERT_SERVER(m);
    ASSERT_NE(m.Start(), None) << m.program->Stderr();
    ASSERT_EQ(m.server.RunClient(
                  {"/usr/bin/xdotool", "windowsize", std::to_string(m.window), "400", "200"}),
              0);
    int width = 0, height = 0;
    ASSERT_TRUE(E2e::WaitUntil(
        [&] { return m.x->Size(m.window, &width, &height) && width == 400 && height == 200; },
        kWait))
        << "the window is " << width << "x" << height;
    {
        SCOPED_TRACE("at once");
        ExpectViewOnceAndBlackBeyond(m, 400, 200);
    }
    // After ticks and a sensor refresh, so that what the program sends after
    // the resize is seen too.
    usleep(1200 * 1000);
    {
        SCOPED_TRACE("after ticks and a refresh");
        ExpectViewOnceAndBlackBeyond(m, 400, 200);
    }
    EXPECT_EQ(m.Close(), 0) << m.program->Stderr();
}

// Both ignore the position the program asks for and place the window
// themselves (sway centres it): a quit saves the place the window really had.
TEST_P(Compositor, ATerminationSignalSavesWhereTheCompositorPlacedTheWindow) {
    Monitor m(GetParam().compositor);
    ASSERT_SERVER(m);
    ASSERT_NE(m.Start(), None) << m.program->Stderr();
    int x = -1, y = -1, lastX = -2, lastY = -2;
    // The compositor's placement settles when it first maps the window.
    ASSERT_TRUE(E2e::WaitUntil(
        [&] {
            lastX = x;
            lastY = y;
            usleep(100 * 1000);
            return m.x->RootPosition(m.window, &x, &y) && x == lastX && y == lastY;
        },
        kWait));
    ASSERT_NE(std::make_pair(x, y), std::make_pair(880, 718))
        << "the compositor kept the asked-for position; the case shows nothing here";
    m.program->Signal(SIGTERM);
    EXPECT_EQ(m.program->Wait(kWait), 0) << m.program->Stderr();
    EXPECT_EQ(m.ReadSettings(), LittleEndian({float(x), float(y)}));
}

// The stop alert is a window like any other to the compositor; a quit
// request while it waits for its button ends the program.
TEST_P(Compositor, TheStopAlertAppearsAndATerminationSignalEndsIt) {
    Monitor m(GetParam().compositor);
    ASSERT_SERVER(m);
    m.program =
        std::make_unique<E2e::Process>(std::vector<std::string>{SORVANE}, m.Environment("none"));
    ASSERT_NE(m.x->WaitForWindow("Error", kWait), None) << m.program->Stderr();
    m.program->Signal(SIGTERM);
    EXPECT_EQ(m.program->Wait(kWait), 0) << m.program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Desktops, Compositor, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
