#ifndef _DISPLAY_BACKEND_H
#define _DISPLAY_BACKEND_H

#include <GraphicsDefs.h>
#include <Rect.h>

#include "interface/PixelRect.h"

#include <memory>

namespace BPrivate {

class BackingStore;

// The most rectangles one Present carries; a window merges beyond that.
inline constexpr int32 kMaxPresentRects = 16;

// Positions and frames between a window and its display are logical pixels,
// as the program sees them; sizes in pixels, the backing store and the
// rectangles presented are device pixels, the display's device scale (1 to
// 4) times as many in each direction.

// What a window asks of the display when it is created. The frame is the
// content area in screen coordinates, as BWindow keeps it (floats: a stored
// position may lie far outside what the display can address, so a backend
// clamps what it sends and never reports the clamped value back).
struct DisplayWindowSpec {
    uint64 id = 0; // the window's registration serial; every event for it names it
    BRect frame;
    // The content area in pixels, as large as the window's backing store.
    int32 width = 0;
    int32 height = 0;
    const char* title = "";
    int32 look = 0;
    int32 feel = 0;
    uint32 flags = 0;
};

// One of the application's icons: width by height pixels, each 0xAARRGGBB,
// row after row.
struct DisplayIcon {
    int32 width = 0;
    int32 height = 0;
    const uint32* pixels = nullptr;
};

// One event the display reports. Screen-wide events carry window 0.
struct DisplayEvent {
    enum Kind : int32 {
        kNone = 0,
        kCloseRequested, // the user asked to close the window
        kScreenChanged,  // frame: the main screen's new frame; space: its colours.
                         // Also when only another monitor changed.
        kWindowMoved,    // frame: the window's content area in screen coordinates
        kKeyDown,        // key: the key's code point (Return is '\n')
        kMouseDown,      // where: in window coordinates
        kDisplayLost,    // the connection to the display is gone; no event follows
    };

    Kind kind = kNone;
    uint64 window = 0;
    BRect frame;
    color_space space = B_RGB32;
    BPoint where;
    uint32 key = 0;
    // kWindowMoved: how many moves the program had asked of the window when
    // the position was seen. A report made before the program's latest move
    // is stale: the move goes to the server after what was reported.
    uint64 moves = 0;
};

// The native side of one window. Every call is made with the window locked,
// from the window's thread or from a thread that holds its lock, so calls for
// one window never overlap; calls for different windows may.
class DisplayWindow {
public:
    virtual ~DisplayWindow() = default; // destroys the native window

    virtual void SetTitle(const char* title) = 0;
    // Places the content area's left-top corner, in screen coordinates.
    virtual void MoveTo(BPoint leftTop) = 0;
    virtual void ResizeTo(int32 width, int32 height) = 0;
    virtual void SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight,
                               int32 maxHeight) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Brings a shown window to the front and gives it the focus.
    virtual void Activate() {}

    // Sends these rectangles of the store to the screen. The window calls it
    // after each message or pulse, only with the pixels that changed (merged,
    // inside the store, 1 to kMaxPresentRects of them), and never when
    // nothing changed. The store is read only during the call: the window's
    // next hook may paint into it at once, so a backend that answers exposes
    // by itself keeps its own copy of what it presented.
    virtual void Present(const BackingStore& store, const PixelRect* rects, int32 count) = 0;
};

// A screen of width by height device pixels as the program sees it: the size
// divided by the scale, rounded down, with its left-top at (0, 0).
inline BRect LogicalScreenFrame(int32 width, int32 height, int32 scale) {
    return BRect(0, 0, float(width / scale - 1), float(height / scale - 1));
}

// A display: X11 when DISPLAY is set.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    virtual status_t CreateWindow(const DisplayWindowSpec& spec,
                                  std::unique_ptr<DisplayWindow>* window) = 0;
    // The main screen's frame in logical pixels: its device size divided by
    // the scale, rounded down; its left-top is (0, 0).
    virtual BRect ScreenFrame() const = 0;
    // The frame of the monitor a window with this frame is on, in screen
    // coordinates (the main screen's left-top is (0, 0)): the monitor that
    // holds most of the window, else the nearest one. A display of one screen
    // answers the main screen's frame, as given.
    virtual BRect MonitorFrame(BRect windowFrame, BRect mainFrame) const {
        (void)windowFrame;
        return mainFrame;
    }
    // Device pixels per logical pixel in each direction, fixed for the
    // display's life.
    virtual int32 DeviceScale() const { return 1; }
    virtual color_space ScreenColorSpace() const = 0;

    // Waits for the next event; only the display thread calls it. Returns
    // B_INTERRUPTED once Interrupt() has been called, and B_OK with an event
    // otherwise.
    virtual status_t NextEvent(DisplayEvent* event) = 0;
    // Makes a waiting NextEvent return; safe from any thread.
    virtual void Interrupt() = 0;

    // The application's icons, in any sizes, for the windows that exist and
    // those made later. The display copies what it keeps; a display with no
    // use for icons ignores them.
    virtual void SetIcons(const DisplayIcon* icons, int32 count) {
        (void)icons;
        (void)count;
    }
};

// The process's display. Until one is installed this is the default display,
// which makes no windows unless another default has been set.
DisplayBackend& Display();
// Installs the display for the windows created from now on. Displays are
// never destroyed: the one replaced stays for the windows made on it, and the
// last one for whatever still runs while the process exits.
void SetDisplay(std::unique_ptr<DisplayBackend> display);
// Sets what Display() is until one is installed, for a process that has
// windows with no display at all; HasDisplay stays false.
void SetDefaultDisplay(std::unique_ptr<DisplayBackend> display);
// True once a display has been installed with SetDisplay.
bool HasDisplay();

// Hands an event to the window it names (or, for a screen change, to every
// window) as a message for the window's thread. The display thread calls it
// for each event; it never takes a window's lock, and an event for a window
// that has gone is dropped.
void DeliverDisplayEvent(const DisplayEvent& event);

} // namespace BPrivate

#endif // _DISPLAY_BACKEND_H
