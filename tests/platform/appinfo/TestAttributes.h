/*
 * Supplies fixed application attributes whose values can be compared with what a reader returns.
 * Each icon pairs a palette, which maps a character to a colour, with rows of those characters: 32
 * by 32 for the large icon and 16 by 16 for the small one. kTestAttributes ties icons, version and
 * types together, and ExpectedPixels turns an icon into the bytes to compare with. The data is
 * inline constexpr, so sources that include it share one object and can derive their own constants
 * from it at compile time.
 */
#ifndef _APPINFO_TEST_ATTRIBUTES_H
#define _APPINFO_TEST_ATTRIBUTES_H

#include <AppAttributes.h>

// The attributes this test program carries, to compare the reader against.
inline constexpr app_icon_colour kTestPalette[] = {
    {'.', {0, 0, 0, 0}},         {'a', {1, 2, 3, 4}},      {'b', {250, 251, 252, 253}},
    {'c', {9, 8, 7, 255}},       {'d', {16, 32, 64, 128}}, {'e', {5, 6, 7, 8}},
    {'f', {11, 12, 13, 14}},     {'g', {21, 22, 23, 24}},  {'h', {31, 32, 33, 34}},
    {'i', {41, 42, 43, 44}},     {'j', {51, 52, 53, 54}},  {'k', {61, 62, 63, 64}},
    {'l', {71, 72, 73, 74}},     {'m', {81, 82, 83, 84}},  {'n', {91, 92, 93, 94}},
    {'z', {255, 255, 255, 255}},
};

// Every colour appears, in both nibbles, and the corners differ.
inline constexpr const char* kTestLarge[] = {
    "abcdefghijklmnz.abcdefghijklmnz.", "a..............................b",
    "bacdefghijklmnz.bacdefghijklmnz.", "c..............................d",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "d..............................z",
};

// No channel value occurs twice in the two colours, so swapped channels or swapped entries show in
// a comparison.
inline constexpr app_icon_colour kTestSmallPalette[] = {{'x', {10, 20, 30, 40}},
                                                        {'y', {50, 60, 70, 80}}};

// The second row is the first shifted by one, which puts both colours in even and odd columns. The
// first row starts with x and the last with y, so an icon read upside down does not match.
inline constexpr const char* kTestSmall[] = {
    "xyxyxyxyxyxyxyxy", "yxyxyxyxyxyxyxyx", "xxxxxxxxxxxxxxxx", "yyyyyyyyyyyyyyyy",
    "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx",
    "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx",
    "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "yxxxxxxxxxxxxxxy",
};

// With two entries, a reader that stops after the first is noticed.
inline constexpr const char* kTestTypes[] = {"text/plain",
                                             "application/x-vnd.sorvane-test-document"};

// The version numbers exceed narrow fields: 300 cut to 8 bits would come back as 44, and 65536 cut
// to 16 bits as 0.
inline constexpr app_attributes kTestAttributes = {
    .signature = "application/x-vnd.sorvane-appinfo-test",
    .flags = B_MULTIPLE_LAUNCH,
    .version = {.major = 7,
                .middle = 300,
                .minor = 65536,
                .variety = B_APPV_BETA,
                .internal = 42,
                .short_info = "7.300 short",
                .long_info = "7.300.65536 beta, the long text of the test program"},
    .largeIcon = {kTestPalette, kTestLarge},
    .smallIcon = {kTestSmallPalette, kTestSmall},
    .supportedTypes = kTestTypes,
    .fileType = "application/x-vnd.Be-elfexecutable",
};

// The colour each pixel of an icon drawn as text should come back as.
void ExpectedPixels(const app_icon_art& icon, uint32 size, uint8* rgba);

#endif // _APPINFO_TEST_ATTRIBUTES_H
