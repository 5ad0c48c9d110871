/*
 * Checks that MergeForRequests joins rectangles that lie close together and leaves distant ones
 * apart. Both lists are sorted before they are compared, so the order of the result does not
 * matter.
 */
#include "x11/X11RequestBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using BPrivate::MergeForRequests;
using BPrivate::PixelRect;

// Compares all four edges, so equal sets of rectangles end up in the same sequence.
std::vector<PixelRect> Sorted(std::vector<PixelRect> rects) {
    std::sort(rects.begin(), rects.end(), [](const PixelRect& a, const PixelRect& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) <
               std::tie(b.top, b.left, b.bottom, b.right);
    });
    return rects;
}

TEST(MergeForRequests, MergesWhereTheServerCopiesForLessThanARequest) {
    struct Case {
        const char* what;
        std::vector<PixelRect> changed;
        std::vector<PixelRect> sent;
    };
    // Edges are left, top, right, bottom, the last two inclusive. Columns 0 to 9 and 12 to 21
    // merge to 0 to 21, at the price of two unchanged columns.
    const Case cases[] = {
        {"one rectangle", {{3, 4, 10, 12}}, {{3, 4, 10, 12}}},
        // Lit segments and the markers' columns of three bars, one above
        // the other.
        {"a tick of three bars",
         {{29, 4, 41, 13},
          {64, 4, 64, 13},
          {8, 19, 20, 28},
          {43, 19, 43, 28},
          {36, 34, 48, 43},
          {57, 34, 57, 43}},
         {{8, 4, 64, 43}}},
        {"overlapping rectangles", {{0, 0, 99, 99}, {20, 20, 119, 119}}, {{0, 0, 119, 119}}},
        {"two far corners of a large window",
         {{0, 0, 5, 5}, {424, 88, 429, 93}},
         {{0, 0, 5, 5}, {424, 88, 429, 93}}},
        {"two neighbours and a far one",
         {{0, 0, 9, 9}, {400, 80, 409, 89}, {12, 0, 21, 9}},
         {{0, 0, 21, 9}, {400, 80, 409, 89}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PixelRect> rects = c.changed;
        // Merges in place and returns how many rectangles remain at the front; the rest is cut off
        // before the comparison.
        const int32 count = MergeForRequests(rects.data(), int32(rects.size()));
        rects.resize(size_t(count));
        EXPECT_EQ(Sorted(rects), Sorted(c.sent));
    }
}

} // namespace
