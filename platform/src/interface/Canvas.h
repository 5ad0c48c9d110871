#ifndef _CANVAS_H
#define _CANVAS_H

#include <GraphicsDefs.h>

#include "interface/BackingStore.h"
#include "interface/CanvasObserver.h"
#include "interface/DirtyRegion.h"

namespace BPrivate {

// The colours a drawing call paints with: a pixel whose pattern bit is set
// takes the high colour, the others the low colour. The pattern is anchored
// at the store's origin.
struct Ink {
    uint32 high;
    uint32 low;
    pattern stipple;

    uint32 At(int32 x, int32 y) const {
        return (stipple.data[y & 7] & (0x80 >> (x & 7))) != 0 ? high : low;
    }
};

// A window's backing store with the bookkeeping of what changed. The store
// holds Scale() device pixels each way for every logical pixel. Every
// operation takes logical store coordinates and a clip that the caller has
// already cut to Bounds(), and paints each logical pixel as its whole block
// of device pixels; whatever lies outside the clip is left alone. A pixel
// written with the colour it already has is not a change. What changed, and
// what is presented, are device pixels.
class Canvas {
public:
    BackingStore& Store() { return fStore; }
    const BackingStore& Store() const { return fStore; }
    // Set before the store is made; 1 to kMaxDeviceScale.
    void SetScale(int32 scale) { fScale = scale; }
    int32 Scale() const { return fScale; }
    // The store in logical pixels.
    PixelRect Bounds() const {
        return {0, 0, fStore.Width() / fScale - 1, fStore.Height() / fScale - 1};
    }
    // The device pixels of a logical rectangle.
    PixelRect ToDevice(const PixelRect& rect) const {
        return {rect.left * fScale, rect.top * fScale, rect.right * fScale + fScale - 1,
                rect.bottom * fScale + fScale - 1};
    }
    DirtyRegion& Dirty() { return fDirty; }
    void SetObserver(CanvasObserver* observer) { fObserver = observer; }
    // A view's drawing call begins.
    void StartCall(DrawCall call, const BView* view) {
        if (fObserver != nullptr)
            fObserver->CallStarted(call, view);
    }

    void FillRect(const PixelRect& clip, const PixelRect& rect, const Ink& ink);
    // The outline, each pixel once.
    void StrokeRect(const PixelRect& clip, const PixelRect& rect, const Ink& ink);
    // Both end points included, one pixel per step along the longer axis,
    // the same pixels whichever end it starts from.
    void StrokeLine(const PixelRect& clip, int32 x0, int32 y0, int32 x1, int32 y1, const Ink& ink);
    // Glyph coverage at (left, top), which are device pixels: text is
    // rendered at the device's size, so its pixels are not blocks. Full
    // coverage paints exactly the high colour, partial coverage the high
    // colour blended into the low, none leaves the pixel alone.
    void BlendCoverage(const PixelRect& clip, int32 left, int32 top, const uint8* coverage,
                       int32 width, int32 rows, int32 pitch, uint32 high, uint32 low);

    // Called just before a present: narrows what changed to the pixels that
    // differ from what the display was last given, and takes the store as
    // given. A message that erases and repaints the same picture (a readout
    // redrawn with its old value, a marker put back where it stood) thus
    // presents nothing.
    void SettleChanges();

private:
    // The caller clips: rect, in device pixels, lies inside the store.
    void FillClipped(const PixelRect& rect, const Ink& ink);
    // One device pixel.
    void Put(int32 x, int32 y, uint32 color, PixelRect* changed);
    void Include(const PixelRect& changed) { fDirty.Include(changed); }
    void Painted(const PixelRect& area) {
        if (fObserver != nullptr)
            fObserver->Painted(area);
    }

    BackingStore fStore;
    DirtyRegion fDirty;
    // What the display holds: the store as of the last present. Made at the
    // first present and again when the store's size changes.
    BackingStore fPresented;
    CanvasObserver* fObserver = nullptr;
    int32 fScale = 1;
};

} // namespace BPrivate

#endif // _CANVAS_H
