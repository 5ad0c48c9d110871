/*
 * Compares every pair of rectangles, merges the cheapest and starts over, since a grown rectangle
 * changes the sums.
 */
#include "x11/X11RequestBands.h"

namespace BPrivate {

int32 MergeForRequests(PixelRect* rects, int32 count) {
    while (count > 1) {
        int32 first = 0;
        int32 second = 1;
        int64 leastAdded = 0;
        for (int32 i = 0; i < count; i++) {
            for (int32 j = i + 1; j < count; j++) {
                // Overlapping rectangles count their common pixels twice, so
                // their band may add fewer than none.
                const int64 added =
                    (rects[i] | rects[j]).Area() - rects[i].Area() - rects[j].Area();
                if ((i == 0 && j == 1) || added < leastAdded) {
                    first = i;
                    second = j;
                    leastAdded = added;
                }
            }
        }
        // Two 100 by 10 bars with 5 rows between them add 2500 - 1000 - 1000 = 500 pixels, so they
        // merge.
        if (leastAdded > kRequestPixels)
            break;
        rects[first] = rects[first] | rects[second];
        // The last rectangle fills the gap, so order is not kept.
        rects[second] = rects[--count];
    }
    return count;
}

} // namespace BPrivate
