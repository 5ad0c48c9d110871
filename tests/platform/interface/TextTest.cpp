// Text drawn from the default font: colours, placement and clipping.
#include "OffscreenFixture.h"

#include <algorithm>

using namespace BPrivate::Testing;

namespace {

constexpr rgb_color kGreen = {0, 255, 0, 255};

class TextTest : public OffscreenWindowTest {
protected:
    void SetUp() override {
        // Replaces the base SetUp, which would make a 40 by 30 window.
        MakeWindow(60, 30);
        view = new ProbeView(BRect(0, 0, 59, 29));
        // The view colour differs from the low colour, so a blend into the
        // wrong one shows.
        view->SetViewColor(kBlue);
        window->AddChild(view);
        Redraw(window);
        view->SetHighColor(kGreen);
        view->SetLowColor(kRed);
    }

    ProbeView* view = nullptr;
};

} // namespace

TEST_F(TextTest, FullCoverageIsTheHighColourAndEdgesBlendIntoTheLow) {
    DrawingRecorder recorder(window);
    view->DrawString("H8", BPoint(5, 15));
    ASSERT_EQ(recorder.Calls().size(), 1u);
    const DrawingCall& call = recorder.Calls()[0];
    ASSERT_FALSE(call.pixels.empty()) << "the font drew nothing";
    int full = 0;
    // Rows grow downwards, so the lowest row is the largest y. The 1000s lie beyond the window, so
    // the first pixel replaces them.
    int32 lowest = 0, highest = 1000, leftmost = 1000;
    for (const PaintedPixel& p : call.pixels) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        if (p.color == kGreen)
            full++;
        // Between green and red, never towards the view's blue.
        EXPECT_EQ(p.color.blue, 0);
        // Coverage moves a pixel from red to green, so the two channels add up to 255, give or
        // take one for rounding.
        EXPECT_NEAR(int(p.color.red) + int(p.color.green), 255, 1);
        EXPECT_EQ(Pixel(p.x, p.y), p.color);
        lowest = std::max(lowest, p.y);
        highest = std::min(highest, p.y);
        leftmost = std::min(leftmost, p.x);
    }
    EXPECT_GT(full, 0) << "the stems are fully covered";
    EXPECT_EQ(lowest, 15) << "letters stand on the baseline row";
    EXPECT_GE(highest, 15 - 10) << "no taller than the em";
    EXPECT_GE(leftmost, 5);
    EXPECT_LE(leftmost, 6);
    // Pixels the glyphs do not touch keep the view colour.
    EXPECT_EQ(Pixel(5, 16), kBlue);
    EXPECT_EQ(Pixel(4, 12), kBlue);
}

TEST_F(TextTest, TheWidthIsTheAdvanceOfTheText) {
    const float one = view->StringWidth("0");
    EXPECT_GT(one, 3);
    EXPECT_LE(one, 8);
    // Equal characters add equal advances, with no extra spacing between them.
    EXPECT_EQ(view->StringWidth("000"), 3 * one);
    EXPECT_EQ(view->StringWidth(""), 0);
    EXPECT_EQ(view->StringWidth(nullptr), 0);
}

TEST_F(TextTest, TextIsClippedToTheView) {
    auto* small = new ProbeView(BRect(10, 10, 14, 14));
    small->SetViewColor(kBlue);
    window->AddChild(small);
    Redraw(window);
    small->SetHighColor(kGreen);
    DrawingRecorder recorder(window);
    // Starts 3 pixels left of a 5 by 5 view with its baseline below the last row, so the text
    // crosses the view's edges.
    small->DrawString("WWWW", BPoint(-3, 8));
    for (const DrawingCall& call : recorder.Calls()) {
        for (const PaintedPixel& p : call.pixels) {
            EXPECT_GE(p.x, 10);
            EXPECT_LE(p.x, 14);
            EXPECT_GE(p.y, 10);
            EXPECT_LE(p.y, 14);
        }
    }
    // Without any recorded call the loop above would pass without checking anything.
    EXPECT_FALSE(recorder.Calls().empty());
}

TEST_F(TextTest, AStringFarOutsidePaintsNothingAndEndsQuickly) {
    std::string longText(100000, 'M');
    DrawingRecorder recorder(window);
    // Even at ten pixels a letter the string is a million pixels long, so from a billion to the
    // left it never reaches the view. The second string starts to the right of the 60 pixel view.
    view->DrawString(longText.c_str(), BPoint(-1e9f, 15));
    view->DrawString(longText.c_str(), BPoint(100, 15));
    view->DrawString(nullptr, BPoint(0, 0));
    // A call recorded without pixels is accepted, as is no call at all.
    for (const DrawingCall& call : recorder.Calls())
        EXPECT_TRUE(call.pixels.empty());
}
