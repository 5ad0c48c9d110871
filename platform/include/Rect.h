#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

#include <algorithm>

// A rectangle that includes both of its edges: BRect(0, 0, 214, 46) covers
// 215 by 47 pixels. A rectangle whose right is left of its left (or whose
// bottom is above its top) is invalid and covers nothing.
class BRect {
public:
    float left;
    float top;
    float right;
    float bottom;

    // The default rectangle is invalid, as on the original platform.
    constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
    constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

    void Set(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr int32 IntegerWidth() const { return static_cast<int32>(right - left); }
    constexpr int32 IntegerHeight() const { return static_cast<int32>(bottom - top); }
    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    constexpr BPoint LeftTop() const { return {left, top}; }
    constexpr BPoint RightBottom() const { return {right, bottom}; }
    constexpr BPoint LeftBottom() const { return {left, bottom}; }
    constexpr BPoint RightTop() const { return {right, top}; }

    void OffsetTo(float x, float y) {
        right += x - left;
        bottom += y - top;
        left = x;
        top = y;
    }
    void OffsetTo(BPoint point) { OffsetTo(point.x, point.y); }
    void OffsetBy(float dx, float dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetBy(BPoint delta) { OffsetBy(delta.x, delta.y); }
    BRect OffsetByCopy(float dx, float dy) const {
        BRect copy(*this);
        copy.OffsetBy(dx, dy);
        return copy;
    }
    BRect OffsetToCopy(float x, float y) const {
        BRect copy(*this);
        copy.OffsetTo(x, y);
        return copy;
    }
    void InsetBy(float dx, float dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }

    constexpr bool Contains(BPoint p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    constexpr bool Contains(const BRect& r) const {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    constexpr bool Intersects(const BRect& r) const {
        return IsValid() && r.IsValid() && std::max(left, r.left) <= std::min(right, r.right) &&
               std::max(top, r.top) <= std::min(bottom, r.bottom);
    }

    // The overlap of both rectangles; invalid when they do not meet.
    constexpr BRect operator&(const BRect& r) const {
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom)};
    }
    // The smallest rectangle that holds both.
    constexpr BRect operator|(const BRect& r) const {
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                std::max(bottom, r.bottom)};
    }
    constexpr BRect IntersectionWith(const BRect& r) const { return *this & r; }

    constexpr bool operator==(const BRect& r) const = default;
};

#endif // _RECT_H
