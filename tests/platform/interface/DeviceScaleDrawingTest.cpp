// Drawing on a display with a device scale: shapes become exact blocks of
// their logical pixels, text is rendered at the device's size, and the
// window, its views and the screen frame stay in logical pixels.
#include "OffscreenFixture.h"

#include <Screen.h>
#include <testing/OffscreenBackend.h>

#include "interface/WindowState.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace BPrivate::Testing;

namespace {

constexpr rgb_color kGreen = {0, 255, 0, 255};
constexpr int32 kWidth = 40;
constexpr int32 kHeight = 30;

// One window of kWidth by kHeight logical pixels on a display of its own
// scale, with a view that draws what the test asks.
struct ScaledWindow {
    explicit ScaledWindow(int32 scale) {
        UseOffscreenDisplay(640 * scale, 480 * scale, scale);
        window = new BWindow(BRect(10, 20, 10 + kWidth - 1, 20 + kHeight - 1), "scaled",
                             B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        window->Lock();
        view = new ProbeView(BRect(0, 0, kWidth - 1, kHeight - 1));
        view->SetViewColor(kBlue);
        window->AddChild(view);
    }
    ~ScaledWindow() { window->Quit(); }
    ScaledWindow(const ScaledWindow&) = delete;
    ScaledWindow& operator=(const ScaledWindow&) = delete;

    BPrivate::OffscreenWindow* Native() const {
        return dynamic_cast<BPrivate::OffscreenWindow*>(
            BPrivate::WindowAccess::State(window).display.get());
    }

    BWindow* window;
    ProbeView* view;
};

// Fills, outlines, lines of every slope, a pattern and a clear: the shapes the
// bars and the readouts are made of, and the ones they are not.
void DrawShapes(BView* view) {
    view->SetHighColor(kRed);
    view->FillRect(BRect(2, 3, 10, 8));
    view->SetHighColor(kGreen);
    view->StrokeRect(BRect(12, 2, 30, 12));
    view->SetHighColor(kWhite);
    view->StrokeLine(BPoint(1, 14), BPoint(38, 14));
    view->StrokeLine(BPoint(35, 1), BPoint(35, 28));
    view->StrokeLine(BPoint(1, 20), BPoint(25, 28));
    view->StrokeLine(BPoint(30, 16), BPoint(33, 29));
    view->SetHighColor(kRed);
    view->SetLowColor(kGreen);
    constexpr pattern kChecks = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};
    view->FillRect(BRect(2, 22, 9, 27), kChecks);
    view->SetHighColor(kBlack);
    view->FillRect(BRect(-5, -5, 0, 40)); // reaches past the store
}

TEST(DeviceScaleDrawing, EveryShapeIsExactBlocksOfItsLogicalPixels) {
    ScaledWindow reference(1);
    reference.view->onDraw = DrawShapes;
    Redraw(reference.window);
    for (int32 scale : {2, 3, 4}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ScaledWindow scaled(scale);
        scaled.view->onDraw = DrawShapes;
        Redraw(scaled.window);
        int32 wrong = 0;
        for (int32 y = 0; y < kHeight && wrong < 5; y++) {
            for (int32 x = 0; x < kWidth && wrong < 5; x++) {
                const rgb_color want = WindowPixel(reference.window, x, y);
                // The store, and what the display was given.
                for (const rgb_color got :
                     {WindowPixel(scaled.window, x, y), ScreenPixel(scaled.window, x, y)}) {
                    if (!(got == want)) {
                        ADD_FAILURE() << "logical pixel (" << x << ", " << y << ") is " << got
                                      << ", " << want << " at scale 1";
                        wrong++;
                    }
                }
            }
        }
    }
}

TEST(DeviceScaleDrawing, AChangeOutsideDrawPaintsAndPresentsWholeBlocks) {
    ScaledWindow scaled(2);
    Redraw(scaled.window);
    ResetPresented(scaled.window);
    scaled.view->SetHighColor(kRed);
    scaled.view->StrokeLine(BPoint(7, 2), BPoint(7, 13)); // a marker's column
    Pulse(scaled.window);
    const PresentCounts sent = Presented(scaled.window);
    EXPECT_EQ(sent.presents, 1);
    EXPECT_EQ(sent.pixels, 2 * 12 * 2) << "the column's blocks, and nothing else";
    for (int32 y = 0; y < kHeight; y++) {
        for (int32 x = 6; x <= 8; x++) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_EQ(ScreenPixel(scaled.window, x, y), x == 7 && y >= 2 && y <= 13 ? kRed : kBlue);
        }
    }
}

// The ink of "H8" at (5, 15) in device pixels: where it lies and what colours.
struct Ink {
    int32 left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int32 full = 0;
    int32 blended = 0;
    int32 unevenBlocks = 0;
};

Ink InkOf(const ScaledWindow& w, int32 scale) {
    Ink ink;
    for (int32 y = 0; y < kHeight * scale; y++) {
        for (int32 x = 0; x < kWidth * scale; x++) {
            const rgb_color p = DevicePixel(w.window, x, y);
            if (p == kBlue)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            if (p == kGreen) {
                ink.full++;
            } else {
                // Between green and red, never towards the view's blue.
                EXPECT_EQ(p.blue, 0) << "at " << x << ", " << y;
                EXPECT_NEAR(int(p.red) + int(p.green), 255, 1) << "at " << x << ", " << y;
                ink.blended++;
            }
        }
    }
    for (int32 y = 0; y < kHeight; y++) {
        for (int32 x = 0; x < kWidth; x++)
            ink.unevenBlocks += WindowPixel(w.window, x, y) == kUnevenBlock;
    }
    return ink;
}

TEST(DeviceScaleDrawing, TextIsRenderedAtTheDeviceSizeNotScaledUp) {
    auto drawText = [](BView* view) {
        view->SetHighColor(kGreen);
        view->SetLowColor(kRed);
        view->DrawString("H8", BPoint(5, 15));
    };
    ScaledWindow reference(1);
    reference.view->onDraw = drawText;
    Redraw(reference.window);
    const Ink one = InkOf(reference, 1);
    ASSERT_GT(one.full, 0) << "the font drew nothing";

    ScaledWindow scaled(2);
    scaled.view->onDraw = drawText;
    Redraw(scaled.window);
    const Ink two = InkOf(scaled, 2);
    ASSERT_GT(two.full, 0) << "the font drew nothing";
    // Letters stand on the baseline row: at scale 2, on the lower device row
    // of its block; they start at the point and are no taller than the em.
    EXPECT_EQ(two.bottom, 2 * 15 + 1);
    EXPECT_GE(two.top, 2 * 15 + 1 - 20);
    EXPECT_GE(two.left, 2 * 5);
    EXPECT_LE(two.left, 2 * 5 + 2);
    // About twice as wide and tall as at scale 1, from a face twice the size.
    EXPECT_NEAR(two.right - two.left + 1, 2 * (one.right - one.left + 1), 3);
    EXPECT_NEAR(two.bottom - two.top + 1, 2 * (one.bottom - one.top + 1), 3);
    // Anti-aliased at its own size: edges are blends, and they fall inside
    // logical pixels, which a picture scaled up from scale 1 never does.
    EXPECT_GT(two.blended, 0);
    EXPECT_GT(two.unevenBlocks, 0);
    EXPECT_EQ(one.unevenBlocks, 0);
    // Nothing beyond the text's own rows and columns.
    EXPECT_EQ(DevicePixel(scaled.window, 2 * 5 - 1, 2 * 15), kBlue);
    EXPECT_EQ(DevicePixel(scaled.window, 2 * 5, 2 * 16), kBlue);
}

TEST(DeviceScaleDrawing, TheProgramSeesLogicalPixelsAndTheDisplayDevicePixels) {
    // 1025 by 769 device pixels are 512 by 384 logical ones: rounded down.
    UseOffscreenDisplay(1025, 769, 2);
    EXPECT_EQ(BScreen(B_MAIN_SCREEN_ID).Frame(), BRect(0, 0, 511, 383));
    BWindow* window = new BWindow(BRect(10, 20, 49, 49), "scaled", B_TITLED_WINDOW_LOOK,
                                  B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE);
    window->Lock();
    auto* native = dynamic_cast<BPrivate::OffscreenWindow*>(
        BPrivate::WindowAccess::State(window).display.get());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(window->Frame(), BRect(10, 20, 49, 49));
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 39, 29));
    EXPECT_EQ(native->Screen().Width(), 80);
    EXPECT_EQ(native->Screen().Height(), 60);
    EXPECT_EQ(native->LeftTop(), BPoint(10, 20)) << "positions stay logical";

    window->SetSizeLimits(10, 100, 5, 50);
    window->ResizeTo(214, 46);
    EXPECT_EQ(window->Frame(), BRect(10, 20, 10 + 100, 20 + 46));
    EXPECT_EQ(native->Screen().Width(), 2 * 101);
    EXPECT_EQ(native->Screen().Height(), 2 * 47);
    EXPECT_EQ(native->SizeLimits().minWidth, 2 * 11);
    EXPECT_EQ(native->SizeLimits().maxWidth, 2 * 101);
    EXPECT_EQ(native->SizeLimits().minHeight, 2 * 6);
    EXPECT_EQ(native->SizeLimits().maxHeight, 2 * 51);

    window->MoveTo(BPoint(30.5f, 7));
    EXPECT_EQ(window->Frame().LeftTop(), BPoint(30.5f, 7));
    EXPECT_EQ(native->LeftTop(), BPoint(30.5f, 7));
    window->Quit();
}

} // namespace
