/*
 * Gives each test a locked BWindow on an offscreen display and reads its pixels back. SetUp makes
 * the window and TearDown quits it, which also deletes the views added to it; a derived fixture
 * calls the base SetUp or MakeWindow with its own size. ProbeView records its Draw and Pulse
 * calls.
 */
#ifndef _OFFSCREEN_FIXTURE_H
#define _OFFSCREEN_FIXTURE_H

#include <View.h>
#include <Window.h>
#include <testing/DrawingRecorder.h>
#include <testing/Offscreen.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// The casts make the channels print as numbers instead of characters.
inline std::ostream& operator<<(std::ostream& out, const rgb_color& c) {
    return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", "
               << int(c.alpha) << ")";
}

inline constexpr rgb_color kWhite = {255, 255, 255, 255};
inline constexpr rgb_color kBlack = {0, 0, 0, 255};
inline constexpr rgb_color kRed = {255, 0, 0, 255};
inline constexpr rgb_color kBlue = {0, 0, 255, 255};

// A view whose Draw runs what the test asks.
class ProbeView : public BView {
public:
    ProbeView(BRect frame, uint32 flags = B_WILL_DRAW)
        : BView(frame, "probe", B_FOLLOW_NONE, flags) {}

    void Draw(BRect updateRect) override {
        lastUpdate = updateRect;
        draws++;
        // Calling an empty std::function would throw, so the callback is optional.
        if (onDraw)
            onDraw(this);
    }
    void Pulse() override { pulses++; }

    std::function<void(BView*)> onDraw;
    BRect lastUpdate;
    int draws = 0;
    int pulses = 0;
};

// An offscreen window of width by height pixels, locked for the test and
// deleted after it.
class OffscreenWindowTest : public ::testing::Test {
protected:
    void MakeWindow(int32 width, int32 height) {
        BPrivate::Testing::UseOffscreenDisplay(640, 480);
        // Edges are inclusive: a width of 40 runs from 10 to 49.
        window = new BWindow(BRect(10, 20, 10 + width - 1, 20 + height - 1), "test",
                             B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        window->Lock();
    }
    void SetUp() override { MakeWindow(40, 30); }
    void TearDown() override {
        // A test that quits the window itself must set this to null first.
        if (window != nullptr)
            window->Quit();
    }

    rgb_color Pixel(int32 x, int32 y) { return BPrivate::Testing::WindowPixel(window, x, y); }

    BWindow* window = nullptr;
};

#endif // _OFFSCREEN_FIXTURE_H
