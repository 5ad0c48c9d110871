#ifndef _VIEW_REGION_H
#define _VIEW_REGION_H

#include "interface/PixelRect.h"

#include <pixman.h>

namespace BPrivate {

// A set of whole pixels of a window's store, kept as a short list of
// disjoint rectangles: what of a view can be seen. Changing it may allocate;
// reading it never does.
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

    bool IsEmpty() const;
    bool Contains(int32 x, int32 y) const;
    // The smallest rectangle that holds the region; invalid when it is empty.
    PixelRect Bounds() const;

    // The disjoint rectangles that make up the region, in no promised order.
    int32 CountRects() const;
    PixelRect RectAt(int32 index) const;

private:
    static PixelRect FromBox(const pixman_box32_t& box);

    pixman_region32_t fRegion;
};

} // namespace BPrivate

#endif // _VIEW_REGION_H
