#ifndef _VIEW_REGION_H
#define _VIEW_REGION_H

#include "interface/PixelRect.h"

#include <pixman.h>

#include <vector>

namespace BPrivate {

// A set of whole pixels of a window's store, kept as a short list of
// disjoint rectangles: what of a view can be seen. Changing it may allocate;
// reading it never does, and asks nothing of pixman: the rectangles are
// copied out once per change, for the drawing calls that walk them.
class ViewRegion {
public:
    ViewRegion();
    ~ViewRegion();
    ViewRegion(const ViewRegion&) = delete;
    ViewRegion& operator=(const ViewRegion&) = delete;

    // The region becomes rect, or nothing when rect is empty.
    void Set(const PixelRect& rect);
    void Clear() { Set(PixelRect()); }
    void CopyFrom(const ViewRegion& other);
    void IntersectWith(const ViewRegion& other);
    void Subtract(const PixelRect& rect);

    bool IsEmpty() const { return fRects.empty(); }
    bool Contains(int32 x, int32 y) const;
    // The smallest rectangle that holds the region; invalid when it is empty.
    PixelRect Bounds() const { return fBounds; }

    // The disjoint rectangles that make up the region, in no promised order.
    int32 CountRects() const { return int32(fRects.size()); }
    const PixelRect& RectAt(int32 index) const { return fRects[size_t(index)]; }

private:
    void CopyOut();

    pixman_region32_t fRegion;
    std::vector<PixelRect> fRects;
    PixelRect fBounds;
};

} // namespace BPrivate

#endif // _VIEW_REGION_H
