/*
 * A pair of float coordinates with componentwise arithmetic: + and - yield a new point, while Set,
 * += and -= change this one in place.
 */
#ifndef _POINT_H
#define _POINT_H

#include <SupportDefs.h>

class BPoint {
public:
    float x;
    float y;

    constexpr BPoint() : x(0), y(0) {}
    constexpr BPoint(float x, float y) : x(x), y(y) {}

    void Set(float newX, float newY) {
        x = newX;
        y = newY;
    }

    constexpr BPoint operator+(const BPoint& other) const { return {x + other.x, y + other.y}; }
    constexpr BPoint operator-(const BPoint& other) const { return {x - other.x, y - other.y}; }
    BPoint& operator+=(const BPoint& other) {
        x += other.x;
        y += other.y;
        return *this;
    }
    BPoint& operator-=(const BPoint& other) {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    // Compares both floats exactly, without tolerance, so a point holding a NaN does not even
    // equal itself.
    constexpr bool operator==(const BPoint& other) const = default;
};

#endif // _POINT_H
