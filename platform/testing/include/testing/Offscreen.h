#ifndef _TESTING_OFFSCREEN_H
#define _TESTING_OFFSCREEN_H

#include <GraphicsDefs.h>
#include <Rect.h>

#include <vector>

class BView;
class BWindow;

// Lets tests run windows on a virtual screen with no display server, drive
// them as their thread would, and read what they painted. Coordinates are
// whole pixels of the window's content area unless a function says otherwise.
namespace BPrivate::Testing {

// Installs a fresh offscreen display with a screen of this size in device
// pixels and this device scale (1 to 4), as a high-density screen has it:
// the windows made on it keep scale by scale device pixels for each logical
// pixel. Call it before creating windows; windows made earlier keep the
// display they had.
void UseOffscreenDisplay(int32 width, int32 height, int32 scale = 1);

// What the readers below give for a logical pixel whose block of device
// pixels does not have one colour.
inline constexpr rgb_color kUnevenBlock = {1, 2, 3, 4};

// Pixels of the window's backing store, logical ones: each the colour of its
// whole block of device pixels. Outside the store: transparent black.
rgb_color WindowPixel(BWindow* window, int32 x, int32 y);
// One device pixel of the store.
rgb_color DevicePixel(BWindow* window, int32 x, int32 y);
// The same logical pixel in a view's own coordinates.
rgb_color ViewPixel(BView* view, int32 x, int32 y);
// The logical pixels of a rectangle of the store, row after row.
std::vector<rgb_color> ReadRegion(BWindow* window, BRect rect);
// The device pixels of a rectangle of logical pixels of the store, row after
// row: scale times as many each way as ReadRegion gives.
std::vector<rgb_color> ReadDeviceRegion(BWindow* window, BRect rect);
// The logical pixel the display shows for the window: what has been presented.
rgb_color ScreenPixel(BWindow* window, int32 x, int32 y);

// A full redraw, locked, as the window does when first shown: each view's
// visible area cleared to its view colour, then its Draw, parent before
// children. The result is presented.
void Redraw(BWindow* window);
// One pulse, locked, as the window's thread delivers it, then the present.
void Pulse(BWindow* window);
// A screen change or a close request, handled at once, locked, as the
// window's thread handles the display's event. A screen change resizes the
// offscreen screen first; a close the window agrees to deletes the window.
void ScreenChanged(BWindow* window, BRect screenFrame);
void CloseRequested(BWindow* window);

// What the window has sent to the display, counted since it was created or
// since the last ResetPresented. Counting allocates nothing.
struct PresentCounts {
    int32 presents = 0; // present calls: at most one per message or pulse
    int64 rects = 0;
    int64 pixels = 0;
};
PresentCounts Presented(BWindow* window);
void ResetPresented(BWindow* window);

} // namespace BPrivate::Testing

#endif // _TESTING_OFFSCREEN_H
