#ifndef _X11_MONITORS_H
#define _X11_MONITORS_H

#include <Rect.h>

namespace BPrivate {

// A monitor in root coordinates, in device pixels.
struct X11Monitor {
    int32 x = 0;
    int32 y = 0;
    int32 width = 0;
    int32 height = 0;
};

// The monitor's frame as the program sees it: in logical pixels (its size
// divided by the scale, rounded down) from the main screen's left-top, which
// lies at the root position (originX, originY).
BRect LogicalMonitorFrame(const X11Monitor& monitor, int32 originX, int32 originY, int32 scale);

// Of the frames, the one that holds most of the window's frame (both
// include their edges), else the nearest one; the first of equals. A window
// frame that is not a number lies nearest to none, and gets the first.
// There is at least one frame.
BRect ChooseMonitor(const BRect* frames, int32 count, BRect window);

} // namespace BPrivate

#endif // _X11_MONITORS_H
