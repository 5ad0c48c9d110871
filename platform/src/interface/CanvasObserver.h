#ifndef _CANVAS_OBSERVER_H
#define _CANVAS_OBSERVER_H

#include "interface/PixelRect.h"

class BView;

namespace BPrivate {

// The drawing calls of a view, as a canvas observer is told of them.
enum class DrawCall { kClear, kFillRect, kStrokeRect, kStrokeLine, kDrawString };

// Watches a canvas being drawn on: told when each drawing call of a view
// begins, and of each area the call paints, once that area is painted. A
// canvas with no observer tells nobody and pays nothing for it.
class CanvasObserver {
public:
    virtual void CallStarted(DrawCall call, const BView* view) = 0;
    // Every pixel of area, in logical store coordinates, has just been
    // written (for text, some device pixel of it), some perhaps with the
    // colour they already had; no later write of the same call touches them.
    virtual void Painted(const PixelRect& area) = 0;

protected:
    ~CanvasObserver() = default;
};

} // namespace BPrivate

#endif // _CANVAS_OBSERVER_H
