/*
 * Pins down that a BRect's right and bottom edges belong to it, and what follows for size, overlap
 * and moving.
 */
#include <Rect.h>

#include <gtest/gtest.h>

TEST(Rect, IncludesBothEdges) {
    BRect r(0, 0, 214, 46);
    EXPECT_EQ(r.IntegerWidth() + 1, 215);
    EXPECT_EQ(r.IntegerHeight() + 1, 47);
    EXPECT_TRUE(r.Contains(BPoint(214, 46)));
    EXPECT_FALSE(r.Contains(BPoint(215, 46)));
}

TEST(Rect, IntersectionOfDisjointRectsIsInvalid) {
    BRect a(0, 0, 10, 10);
    EXPECT_EQ(a & BRect(5, 5, 20, 20), BRect(5, 5, 10, 10));
    // Column 10 is the last one in a, so a rect starting at 11 shares nothing with it, while one
    // starting at (10, 10) shares a single point.
    EXPECT_FALSE((a & BRect(11, 0, 20, 10)).IsValid());
    EXPECT_FALSE(a.Intersects(BRect(11, 0, 20, 10)));
    EXPECT_TRUE(a.Intersects(BRect(10, 10, 20, 20)));
}

TEST(Rect, OffsetToKeepsSize) {
    BRect r(28, 15, 168, 29);
    r.OffsetTo(0, 0);
    EXPECT_EQ(r, BRect(0, 0, 140, 14));
}
