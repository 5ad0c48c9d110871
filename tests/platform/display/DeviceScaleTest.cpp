/*
 * Runs a table of GDK_SCALE and Xft.dpi strings through ChooseDeviceScale and compares the
 * whole-number scale that comes back. In these rows a GDK_SCALE made only of digits decides alone
 * and is held between 1 and 4. Otherwise Xft.dpi is divided by 96, rounded with halves going up
 * and held to the same range. When neither string gives a usable number, the scale is 1.
 */
#include "display/DeviceScale.h"

#include <gtest/gtest.h>

namespace {

using BPrivate::ChooseDeviceScale;

struct Case {
    const char* gdkScale; // null: unset
    const char* xftDpi;   // null: no such resource
    int32 scale;
    const char* why;
};

// For example, 143.9 / 96 is about 1.499 and gives 1, 144 / 96 is 1.5 and gives 2, and 960 / 96 is
// 10, which is cut to 4.
TEST(DeviceScaleTest, GdkScaleFirstThenXftDpiThenOne) {
    const Case cases[] = {
        {nullptr, nullptr, 1, "nothing set"},
        {"2", nullptr, 2, "a whole GDK_SCALE"},
        {"3", "96", 3, "GDK_SCALE wins over Xft.dpi"},
        {"1", "192", 1, "GDK_SCALE 1 is a choice too"},
        {"4", nullptr, 4, "the largest scale"},
        {"5", nullptr, 4, "above the largest scale"},
        {"99999999999999999999999", nullptr, 4, "beyond any integer"},
        {"0", "192", 1, "a whole number below 1"},
        {"1.5", "192", 2, "not a whole number: Xft.dpi decides"},
        {"2x", "96", 1, "trailing junk: Xft.dpi decides"},
        {"-2", nullptr, 1, "a sign is no whole number"},
        {" 2", nullptr, 1, "a blank before the number"},
        {"", "288", 3, "empty GDK_SCALE"},
        {nullptr, "96", 1, "96 dpi"},
        {nullptr, "143.9", 1, "just below the half"},
        {nullptr, "144", 2, "the half rounds up"},
        {nullptr, "192", 2, "twice 96"},
        {nullptr, "239.9", 2, "just below 2.5"},
        {nullptr, "240", 3, "2.5 rounds up"},
        {nullptr, "288", 3, "three times 96"},
        {nullptr, "384", 4, "four times 96"},
        {nullptr, "960", 4, "ten times 96"},
        {nullptr, "48", 1, "a half rounds up to 1"},
        {nullptr, "20", 1, "below the half of 96"},
        {nullptr, " 192 ", 2, "blanks around the value"},
        {nullptr, "192\t", 2, "a tab after the value"},
        {nullptr, "0", 1, "no resolution"},
        {nullptr, "-192", 1, "a negative resolution"},
        {nullptr, "nan", 1, "not a number"},
        {nullptr, "inf", 1, "an infinite resolution"},
        {nullptr, "192dpi", 1, "trailing junk"},
        {nullptr, "", 1, "an empty resource"},
    };
    for (const Case& c : cases) {
        // A failed EXPECT_EQ does not end the loop, so the trace tells which row failed. Null
        // prints as "unset", which keeps it apart from an empty string.
        SCOPED_TRACE(testing::Message()
                     << c.why << ": GDK_SCALE " << (c.gdkScale ? c.gdkScale : "unset")
                     << ", Xft.dpi " << (c.xftDpi ? c.xftDpi : "unset"));
        EXPECT_EQ(ChooseDeviceScale(c.gdkScale, c.xftDpi), c.scale);
    }
}

} // namespace
