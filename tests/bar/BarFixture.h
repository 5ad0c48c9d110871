#ifndef _BAR_FIXTURE_H
#define _BAR_FIXTURE_H

#include "TProgressBar.h"

#include <Window.h>
#include <testing/DrawingRecorder.h>
#include <testing/Offscreen.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

inline std::ostream& operator<<(std::ostream& out, const rgb_color& c) {
    return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

namespace bar_colours {
inline constexpr rgb_color kBlack = {0, 0, 0, 255};
inline constexpr rgb_color kFrameGrey = {120, 120, 120, 255};
inline constexpr rgb_color kUnlitGrey = {75, 75, 75, 255};
inline constexpr rgb_color kRed = {255, 0, 0, 255};
inline constexpr rgb_color Lit(int segment) {
    return {0, uint8(80 + 8 * segment), 0, 255};
}
} // namespace bar_colours

// One bar in a window of its own size, at the window's top-left, for both
// bar heights, bounds (0, 0, 140, 14) and (0, 0, 140, 29), on a display of a
// device scale: every pixel read is a logical one, its whole block.
class BarTest : public ::testing::TestWithParam<std::tuple<int32, int32>> {
protected:
    void SetUp() override {
        const int32 scale = std::get<1>(GetParam());
        BPrivate::Testing::UseOffscreenDisplay(800 * scale, 600 * scale, scale);
        bottom = std::get<0>(GetParam());
        window = MakeWindow(&bar);
    }
    void TearDown() override { window->Quit(); }

    BWindow* MakeWindow(TProgressBar** made) {
        BWindow* w = new BWindow(BRect(0, 0, 140, float(bottom)), "bar", B_TITLED_WINDOW_LOOK,
                                 B_NORMAL_WINDOW_FEEL, 0);
        w->Lock();
        *made = new TProgressBar(BRect(0, 0, 140, float(bottom)), "CPU Progress Bar");
        w->AddChild(*made);
        BPrivate::Testing::Redraw(w);
        return w;
    }

    int32 BandTop() const { return 2; }
    int32 BandBottom() const { return bottom - 1; }

    // The bar as a full Draw leaves it with lit segments, then a red line
    // at marker (none when marker is -1); written from the bar's geometry, not
    // from its code.
    rgb_color Expected(int32 x, int32 y, int32 lit, int32 marker) const {
        using namespace bar_colours;
        if (y >= BandTop() && y <= BandBottom() && x == marker)
            return kRed;
        if (x == 0 || x == 140 || y == 0 || y == bottom)
            return kFrameGrey;
        if (y == 1 || x % 7 == 0)
            return kBlack;
        const int segment = (x - 1) / 7;
        return segment < lit ? Lit(segment) : kUnlitGrey;
    }

    // Compares every pixel of the bar; stops at the first difference.
    void ExpectBar(int32 lit, int32 marker) {
        for (int32 y = 0; y <= bottom; y++) {
            for (int32 x = 0; x <= 140; x++) {
                const rgb_color actual = BPrivate::Testing::WindowPixel(window, x, y);
                ASSERT_EQ(actual, Expected(x, y, lit, marker))
                    << "at " << x << ", " << y << " with " << lit << " lit, marker " << marker;
            }
        }
    }

    // A new bar in place of the old one, drawn, with its busy time at 0.
    void ReplaceBar() {
        window->RemoveChild(bar);
        delete bar;
        bar = new TProgressBar(BRect(0, 0, 140, float(bottom)), "CPU Progress Bar");
        window->AddChild(bar);
        BPrivate::Testing::Redraw(window);
        fBusy = 0;
    }

    // Feeds a count of segments with the factor 1: the busy time grows by the
    // count.
    void Feed(int32 count) {
        fBusy += count;
        bar->Update(fBusy, 1.0);
    }

    int32 bottom = 0;
    BWindow* window = nullptr;
    TProgressBar* bar = nullptr;

private:
    int64 fBusy = 0;
};

inline std::string BarHeightName(const ::testing::TestParamInfo<std::tuple<int32, int32>>& info) {
    const int32 scale = std::get<1>(info.param);
    return "Rows" + std::to_string(std::get<0>(info.param) + 1) +
           (scale > 1 ? "AtScale" + std::to_string(scale) : "");
}

#endif // _BAR_FIXTURE_H
