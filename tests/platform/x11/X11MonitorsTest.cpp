// Which monitor a window is on, and each monitor's frame as the program sees
// it: the placement rule keeps the window on that monitor.
#include "x11/X11Monitors.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using BPrivate::ChooseMonitor;
using BPrivate::LogicalMonitorFrame;
using BPrivate::X11Monitor;

// A window of the monitor's size, 215 by 47, with its left-top here.
BRect WindowAt(float left, float top) {
    // Both edges belong to the rectangle, so a width of 215 adds 214 and a height of 47 adds 46.
    return BRect(left, top, left + 214, top + 46);
}

TEST(X11Monitors, TheMonitorHoldingMostOfTheWindowElseTheNearest) {
    // Side by side: a full-height left monitor, a shorter right one, and one
    // left of the main screen.
    const BRect left(0, 0, 1023, 767);
    // Starts at 1024 because the left monitor's last column is 1023; the two touch without sharing
    // a pixel.
    const BRect right(1024, 0, 1823, 599);
    const BRect farLeft(-800, 100, -1, 699);
    const std::vector<BRect> monitors = {left, right, farLeft};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        BRect window;
        BRect chosen;
    };
    // At x 1000 the window covers columns 1000 to 1214: 24 on the left monitor and 191 on the
    // right. At 900 it is 124 against 91. At (1400, 700) it touches neither, and the right
    // monitor's bottom edge, 101 rows up, is nearer than the left one's side, 377 columns away.
    const Case cases[] = {
        {"wholly on the left", WindowAt(100, 100), left},
        {"wholly on the right", WindowAt(1400, 300), right},
        {"mostly on the right", WindowAt(1000, 300), right},
        {"mostly on the left", WindowAt(900, 300), left},
        {"on the monitor left of the main screen", WindowAt(-500, 300), farLeft},
        {"below the shorter monitor, nearest to it", WindowAt(1400, 700), right},
        {"far beyond the bottom right, nearest to the right", WindowAt(1000000, 1000000), right},
        {"far above the left", WindowAt(200, -5000), left},
        {"not a number", BRect(nan, nan, nan, nan), left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseMonitor(monitors.data(), int32(monitors.size()), c.window), c.chosen);
    }
}

TEST(X11Monitors, OneMonitorIsAlwaysTheOne) {
    const BRect only(0, 0, 1023, 767);
    // The first window lies on the monitor, the other two wholly outside it.
    for (const BRect& window : {WindowAt(500, 300), WindowAt(-100000, 7), WindowAt(5000, 5000)})
        EXPECT_EQ(ChooseMonitor(&only, 1, window), only);
}

TEST(X11Monitors, FramesAreLogicalPixelsFromTheMainScreensCorner) {
    struct Case {
        const char* name;
        X11Monitor monitor;
        int32 originX, originY, scale;
        BRect frame;
    };
    // The origin is subtracted before dividing by the scale: 3840 at scale 2 gives 1920, and a
    // width of 1920 gives 960, so the right edge is 1920 + 960 - 1 = 2879. In the odd case -801 /
    // 2 goes down to -401 and the width 801 / 2 down to 400, which ends at -2.
    const Case cases[] = {
        {"the main screen", {0, 0, 1024, 768}, 0, 0, 1, BRect(0, 0, 1023, 767)},
        {"a main screen away from the root's corner",
         {200, 100, 1024, 768},
         200,
         100,
         1,
         BRect(0, 0, 1023, 767)},
        {"right of the main screen", {1024, 0, 800, 600}, 0, 0, 1, BRect(1024, 0, 1823, 599)},
        {"left of the main screen", {0, 0, 800, 600}, 800, 0, 1, BRect(-800, 0, -1, 599)},
        {"at scale 2", {3840, 0, 1920, 1080}, 0, 0, 2, BRect(1920, 0, 2879, 539)},
        {"left of the main screen at scale 2, on an odd pixel",
         {0, 0, 801, 600},
         801,
         0,
         2,
         BRect(-401, 0, -2, 299)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LogicalMonitorFrame(c.monitor, c.originX, c.originY, c.scale), c.frame);
    }
}

} // namespace
