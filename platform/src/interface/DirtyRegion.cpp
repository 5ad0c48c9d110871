/*
 * Folds each changed rectangle into a short fixed array, merging until it fits no stored one well
 * enough.
 */
#include "interface/DirtyRegion.h"

#include <algorithm>

namespace BPrivate {

// Two 1x10 columns with one pixel between them merge, as the union's 30 is within 10 + 10 + 10;
// with two pixels between, 40 is too much.
static bool WorthMerging(const PixelRect& a, const PixelRect& b) {
    return (a | b).Area() <= a.Area() + b.Area() + std::min(a.Area(), b.Area());
}

void DirtyRegion::Include(PixelRect rect) {
    if (!rect.IsValid())
        return;
    for (;;) {
        int32 merge = -1;
        for (int32 i = 0; i < fCount && merge < 0; i++) {
            if (WorthMerging(fRects[i], rect))
                merge = i;
        }
        if (merge < 0 && fCount == kMaxPresentRects) {
            int64 leastGrowth = 0;
            for (int32 i = 0; i < fCount; i++) {
                const int64 growth = (fRects[i] | rect).Area() - fRects[i].Area();
                if (merge < 0 || growth < leastGrowth) {
                    merge = i;
                    leastGrowth = growth;
                }
            }
        }
        if (merge < 0)
            break;
        // The union may now be worth merging with another one: go round again.
        rect = rect | fRects[merge];
        // The last entry fills the hole. Each round leaves one fewer, so the loop ends with a slot
        // free.
        fRects[merge] = fRects[--fCount];
    }
    fRects[fCount++] = rect;
}

} // namespace BPrivate
