#include "x11/X11Monitors.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

// Whole pixels, rounded towards minus infinity, so that a monitor left of
// the main screen at a scale above 1 starts at its own first logical pixel.
int32 FloorDivide(int32 value, int32 divisor) {
    const int32 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// How far apart two spans are on one axis: 0 when they overlap.
double Gap(double firstStart, double firstEnd, double secondStart, double secondEnd) {
    return std::max({0.0, secondStart - firstEnd, firstStart - secondEnd});
}

// How much of one span lies on the other, both ends included.
double Overlap(double firstStart, double firstEnd, double secondStart, double secondEnd) {
    return std::max(0.0, std::min(firstEnd, secondEnd) - std::max(firstStart, secondStart) + 1);
}

} // namespace

BRect LogicalMonitorFrame(const X11Monitor& monitor, int32 originX, int32 originY, int32 scale) {
    const auto left = float(FloorDivide(monitor.x - originX, scale));
    const auto top = float(FloorDivide(monitor.y - originY, scale));
    return BRect(left, top, left + float(monitor.width / scale - 1),
                 top + float(monitor.height / scale - 1));
}

BRect ChooseMonitor(const BRect* frames, int32 count, BRect window) {
    int32 best = 0;
    double bestArea = 0;
    for (int32 i = 0; i < count; i++) {
        const BRect& frame = frames[i];
        const double area = Overlap(window.left, window.right, frame.left, frame.right) *
                            Overlap(window.top, window.bottom, frame.top, frame.bottom);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (bestArea > 0)
        return frames[best];
    double bestDistance = INFINITY;
    for (int32 i = 0; i < count; i++) {
        const BRect& frame = frames[i];
        const double dx = Gap(window.left, window.right, frame.left, frame.right);
        const double dy = Gap(window.top, window.bottom, frame.top, frame.bottom);
        const double distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return frames[best];
}

} // namespace BPrivate
