#ifndef _PIXEL_RECT_H
#define _PIXEL_RECT_H

#include <SupportDefs.h>

#include <algorithm>

namespace BPrivate {

// A rectangle of whole pixels that includes both edges, in the coordinates of
// a window's backing store. Drawing works in these once a view's float
// coordinates have been rounded, so clipping never meets a fraction.
struct PixelRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = -1;
    int32 bottom = -1;

    constexpr bool IsValid() const { return left <= right && top <= bottom; }
    constexpr int64 Width() const { return int64(right) - left + 1; }
    constexpr int64 Height() const { return int64(bottom) - top + 1; }
    constexpr int64 Area() const { return IsValid() ? Width() * Height() : 0; }

    constexpr PixelRect operator&(const PixelRect& r) const {
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom)};
    }
    constexpr PixelRect operator|(const PixelRect& r) const {
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                std::max(bottom, r.bottom)};
    }
    constexpr bool Contains(int32 x, int32 y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    constexpr PixelRect OffsetBy(int32 dx, int32 dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    constexpr bool operator==(const PixelRect&) const = default;
};

} // namespace BPrivate

#endif // _PIXEL_RECT_H
