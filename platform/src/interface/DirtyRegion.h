#ifndef _DIRTY_REGION_H
#define _DIRTY_REGION_H

#include "display/DisplayBackend.h"
#include "interface/PixelRect.h"

namespace BPrivate {

// The pixels of a backing store that changed since the last present, as a
// few rectangles. Nearby rectangles merge when their union wastes no more
// than the smaller one covers, so a row of segments separated by one-pixel
// gaps goes out as one rectangle while two distant columns stay two. It
// never allocates: past its capacity it merges the new rectangle into the one
// it grows least.
class DirtyRegion {
public:
    void Include(PixelRect rect);
    void Clear() { fCount = 0; }
    bool IsEmpty() const { return fCount == 0; }
    int32 CountRects() const { return fCount; }
    const PixelRect* Rects() const { return fRects; }

private:
    PixelRect fRects[kMaxPresentRects];
    int32 fCount = 0;
};

} // namespace BPrivate

#endif // _DIRTY_REGION_H
