// The monitor on a high-density screen: the device scale comes from
// GDK_SCALE or the server's Xft.dpi, the window is that many times larger in
// device pixels, and the program and its settings file still speak logical
// pixels.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "MonitorRun.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWait = E2e::kMonitorWait;

using E2e::LittleEndian;

struct Case {
    const char* name;
    const char* gdkScale; // null: unset
    const char* xftDpi;   // null: no such resource
    std::vector<unsigned char> settings;
    int scale;
    float left, top; // logical, as saved
};

TEST(Scale, TheWindowIsScaleTimesItsLogicalSizeAtScaleTimesItsPosition) {
    const Case cases[] = {
        {"Xft.dpi 192", nullptr, "192", LittleEndian({100, 50}), 2, 100, 50},
        // The 1024 by 768 screen is 512 by 384 logical pixels.
        {"Xft.dpi 192, first start", nullptr, "192", {}, 2, 512 - 1 - 143, 384 - 1 - 49},
        {"GDK_SCALE 1 over Xft.dpi 192", "1", "192", LittleEndian({100, 50}), 1, 100, 50},
        {"GDK_SCALE 3", "3", nullptr, LittleEndian({100, 50}), 3, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        E2e::MonitorRun m;
        ASSERT_TRUE(m.server.Ready()) << m.server.Failure();
        if (c.xftDpi != nullptr) {
            const std::string resources = m.home.Root() + "/resources";
            std::ofstream(resources) << "Xft.dpi: " << c.xftDpi << "\n";
            ASSERT_EQ(m.server.RunClient({"/usr/bin/xrdb", "-nocpp", "-merge", resources}), 0);
        }
        if (!c.settings.empty())
            m.WriteSettings(c.settings);
        std::vector<std::string> environment = m.Environment("simulated");
        if (c.gdkScale != nullptr)
            environment.push_back(std::string("GDK_SCALE=") + c.gdkScale);
        m.program = std::make_unique<E2e::Process>(std::vector<std::string>{SORVANE}, environment);
        m.window = m.x->WaitForWindow(E2e::kMonitorTitle, kWait);
        ASSERT_NE(m.window, None) << m.program->Stderr();

        const int s = c.scale;
        const int x = int(c.left) * s, y = int(c.top) * s;
        EXPECT_TRUE(m.WaitForPosition(x, y));
        int width = 0, height = 0;
        ASSERT_TRUE(m.x->Size(m.window, &width, &height));
        EXPECT_EQ(width, 215 * s);
        EXPECT_EQ(height, 47 * s);
        XSizeHints hints{};
        ASSERT_TRUE(m.x->NormalHints(m.window, &hints));
        EXPECT_EQ(hints.min_width, 215 * s);
        EXPECT_EQ(hints.max_width, 215 * s);
        EXPECT_EQ(hints.min_height, 47 * s);
        EXPECT_EQ(hints.max_height, 47 * s);

        // The first bar's top outline, frame grey from x 28 to 168, is a
        // block of s by s device pixels for each of its logical pixels, with
        // black left of it: at once, and after ticks and a sensor refresh.
        ASSERT_TRUE(
            E2e::WaitUntil([&] { return m.x->ScreenPixel(x + 28 * s, y) == 0x787878; }, kWait));
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round == 0 ? "at once" : "after ticks and a refresh");
            if (round == 1)
                usleep(1200 * 1000);
            // As far as the 1024 pixels of the screen reach.
            const int columns = std::min((168 - 27 + 1) * s, 1024 - (x + 27 * s));
            const std::vector<uint32_t> row = m.x->ReadScreen(x + 27 * s, y, columns, s);
            int wrong = 0;
            for (int i = 0; i < int(row.size()) && wrong < 5; i++) {
                const int column = i % columns;
                if (row[size_t(i)] != (column < s ? 0u : 0x787878u)) {
                    ADD_FAILURE() << "device pixel (" << column << ", " << i / columns
                                  << ") of the outline's row is " << std::hex << row[size_t(i)];
                    wrong++;
                }
            }
        }
        EXPECT_EQ(m.Close(), 0) << m.program->Stderr();
        EXPECT_EQ(m.ReadSettings(), LittleEndian({c.left, c.top}));
    }
}

} // namespace
