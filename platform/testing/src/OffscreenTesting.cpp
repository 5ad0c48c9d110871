/*
 * Lets a test read a window's pixels and drive it without its own thread taking part. Reads come
 * either from the canvas, where views draw, or from the offscreen window's store, which holds what
 * was presented; both go through LogicalPixel or PixelOf, which answer transparent black outside
 * the store. Redraws, pulses and display events run on the calling thread under the window's lock,
 * so their effects are there when the call returns.
 */
#include <testing/Offscreen.h>

#include <View.h>
#include <Window.h>

#include <testing/OffscreenBackend.h>

#include "StorePixels.h"
#include "interface/WindowState.h"

namespace BPrivate::Testing {

namespace {

constexpr rgb_color kOutside = {0, 0, 0, 0};

// The window's native side when it lives on an offscreen display.
OffscreenWindow* Native(BWindow* window) {
    // The cast gives null for a window on another kind of display, and callers have to allow for
    // that.
    return dynamic_cast<OffscreenWindow*>(WindowAccess::State(window).display.get());
}

// Takes the window's lock for one call, as its thread would.
class Locked {
public:
    explicit Locked(BWindow* window) : fWindow(window) { fWindow->Lock(); }
    ~Locked() { fWindow->Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    BWindow* fWindow;
};

rgb_color PixelOf(const BackingStore& store, int32 x, int32 y) {
    if (!store.Bounds().Contains(x, y))
        return kOutside;
    return BackingStore::Unpack(store.PixelAt(x, y));
}

int32 ScaleOf(BWindow* window) {
    return WindowAccess::State(window).canvas.Scale();
}

// A process that links this library runs its windows on a virtual screen
// until it opens a display of its own.
[[maybe_unused]] const bool sOffscreenByDefault = [] {
    SetDefaultDisplay(std::make_unique<OffscreenBackend>(1920, 1080));
    return true;
}();

} // namespace

void UseOffscreenDisplay(int32 width, int32 height, int32 scale) {
    SetDisplay(std::make_unique<OffscreenBackend>(width, height, scale));
}

rgb_color WindowPixel(BWindow* window, int32 x, int32 y) {
    Locked lock(window);
    return LogicalPixel(WindowAccess::State(window).canvas.Store(), ScaleOf(window), x, y);
}

rgb_color DevicePixel(BWindow* window, int32 x, int32 y) {
    Locked lock(window);
    return PixelOf(WindowAccess::State(window).canvas.Store(), x, y);
}

rgb_color ViewPixel(BView* view, int32 x, int32 y) {
    BWindow* window = view->Window();
    if (window == nullptr)
        return kOutside;
    Locked lock(window);
    const BPoint origin = WindowAccess::Origin(view);
    // View coordinates are shifted by the view's origin in the window: with the origin at (10,
    // 20), pixel (3, 4) of the view is pixel (13, 24) of the window.
    return LogicalPixel(WindowAccess::State(window).canvas.Store(), ScaleOf(window),
                        int32(origin.x) + x, int32(origin.y) + y);
}

std::vector<rgb_color> ReadRegion(BWindow* window, BRect rect) {
    Locked lock(window);
    std::vector<rgb_color> pixels;
    const BackingStore& store = WindowAccess::State(window).canvas.Store();
    // Both edges are inclusive, so a rect from 0 to 9 gives ten pixels a row, top row first.
    // Places outside the store still get an entry, which keeps the rows equally long.
    for (int32 y = int32(rect.top); y <= int32(rect.bottom); y++) {
        for (int32 x = int32(rect.left); x <= int32(rect.right); x++)
            pixels.push_back(LogicalPixel(store, ScaleOf(window), x, y));
    }
    return pixels;
}

std::vector<rgb_color> ReadDeviceRegion(BWindow* window, BRect rect) {
    Locked lock(window);
    std::vector<rgb_color> pixels;
    const BackingStore& store = WindowAccess::State(window).canvas.Store();
    const int32 scale = ScaleOf(window);
    // The rect is in logical pixels but the result is in device pixels. At scale 2, left 1 and
    // right 2 read columns 2 to 5; the + 1 takes in the whole block of the last pixel.
    for (int32 y = int32(rect.top) * scale; y < (int32(rect.bottom) + 1) * scale; y++) {
        for (int32 x = int32(rect.left) * scale; x < (int32(rect.right) + 1) * scale; x++)
            pixels.push_back(PixelOf(store, x, y));
    }
    return pixels;
}

rgb_color ScreenPixel(BWindow* window, int32 x, int32 y) {
    Locked lock(window);
    const OffscreenWindow* native = Native(window);
    // Reads the presented store, so drawing that has reached only the canvas does not show here.
    return native != nullptr ? LogicalPixel(native->Screen(), ScaleOf(window), x, y) : kOutside;
}

void Redraw(BWindow* window) {
    Locked lock(window);
    WindowAccess::Redraw(window);
    WindowAccess::Present(window);
}

void Pulse(BWindow* window) {
    Locked lock(window);
    WindowAccess::PulseViews(window);
    WindowAccess::Present(window);
}

// Posts the event and handles it at once. Locked would not do here: handling may destroy the
// window, and its destructor would then unlock a window that is gone. For the same reason a caller
// must not count on the window still existing afterwards.
static void HandleNow(BWindow* window, const DisplayEvent& event) {
    window->Lock();
    WindowAccess::PostDisplayEvent(window, event);
    // A window that quit is gone, lock and all.
    if (WindowAccess::HandleDisplayEvents(window))
        window->Unlock();
}

void ScreenChanged(BWindow* window, BRect screenFrame) {
    // The screen itself changes first, as it does before a display reports it.
    if (auto* offscreen = dynamic_cast<OffscreenBackend*>(&Display())) {
        const int32 scale = offscreen->DeviceScale();
        // A BRect's width is its right edge minus its left, one less than the pixels it spans: a
        // frame from 0 to 1279 at scale 2 gives (1279 + 1) * 2 = 2560 device pixels.
        offscreen->SetScreenSize((int32(screenFrame.Width()) + 1) * scale,
                                 (int32(screenFrame.Height()) + 1) * scale);
    }
    DisplayEvent event;
    event.kind = DisplayEvent::kScreenChanged;
    event.window = WindowAccess::State(window).serial;
    event.frame = screenFrame;
    HandleNow(window, event);
}

void CloseRequested(BWindow* window) {
    DisplayEvent event;
    event.kind = DisplayEvent::kCloseRequested;
    event.window = WindowAccess::State(window).serial;
    HandleNow(window, event);
}

PresentCounts Presented(BWindow* window) {
    Locked lock(window);
    PresentCounts counts;
    if (const OffscreenWindow* native = Native(window)) {
        counts.presents = native->Log().presents;
        counts.rects = native->Log().rects;
        counts.pixels = native->Log().pixels;
    }
    return counts;
}

void ResetPresented(BWindow* window) {
    Locked lock(window);
    if (OffscreenWindow* native = Native(window))
        native->ClearLog();
}

rgb_color LogicalPixel(const BackingStore& store, int32 scale, int32 x, int32 y) {
    // The division drops an incomplete block at the right or bottom edge: a store 101 wide at
    // scale 2 has logical columns 0 to 49, and device column 100 belongs to none. Passing this
    // test keeps the whole block read below inside the store.
    if (x < 0 || y < 0 || x >= store.Width() / scale || y >= store.Height() / scale)
        return kOutside;
    const uint32 first = store.PixelAt(x * scale, y * scale);
    for (int32 row = y * scale; row < (y + 1) * scale; row++) {
        for (int32 column = x * scale; column < (x + 1) * scale; column++) {
            if (store.PixelAt(column, row) != first)
                return kUnevenBlock;
        }
    }
    return BackingStore::Unpack(first);
}

} // namespace BPrivate::Testing
