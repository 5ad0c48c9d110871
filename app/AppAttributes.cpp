// The attributes stored with the sorvane executable.

#include <AppAttributes.h>
#include <SorvaneVersion.h>

namespace {

// The icons show a tiny load bar: the frame grey outline, lit green segments,
// dark unlit ones and the red marker on black, on a transparent ground.
constexpr app_icon_colour kPalette[] = {
    {'.', {0, 0, 0, 0}},         {'k', {0, 0, 0, 255}},    {'o', {120, 120, 120, 255}},
    {'g', {0, 200, 0, 255}},     {'u', {75, 75, 75, 255}}, {'r', {255, 0, 0, 255}},
    {'w', {200, 200, 200, 255}},
};

// Thirty-two strings of 32 characters, one per pixel row, and each character is a key of kPalette.
// In a bar row the two-pixel segments repeat every three columns: six lit pairs start at columns
// 2, 5, 8 and so on to 17, then unlit pairs at 20 and 23. The marker takes column 26, which moves
// the last unlit pair to 27 and 28.
constexpr const char* kLargeIcon[] = {
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "oooooooooooooooooooooooooooooooo", //
    "okkkkkkkkkkkkkkkkkkkkkkkkkkkkkko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okggkggkggkggkggkggkuukuukruukko", //
    "okkkkkkkkkkkkkkkkkkkkkkkkkkkkkko", //
    "oooooooooooooooooooooooooooooooo", //
    "................................", //
    "..wwww.wwww.w..w................", //
    "..w....w..w.w..w................", //
    "..w....wwww.w..w................", //
    "..wwww.w....wwww................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
};

// Drawn separately at 16 by 16, not scaled down: segments are one pixel wide with one-pixel gaps,
// four lit and two unlit, the marker stands at column 12, and the lettering is left out. It shares
// kPalette, so a changed colour shows in both icons.
constexpr const char* kSmallIcon[] = {
    "................", //
    "................", //
    "................", //
    "................", //
    "oooooooooooooooo", //
    "okkkkkkkkkkkkkko", //
    "okgkgkgkgkukruko", //
    "okgkgkgkgkukruko", //
    "okgkgkgkgkukruko", //
    "okgkgkgkgkukruko", //
    "okgkgkgkgkukruko", //
    "okkkkkkkkkkkkkko", //
    "oooooooooooooooo", //
    "................", //
    "................", //
    "................", //
};

// The designators have to follow the order in which the members are declared. SORVANE_VERSION must
// be a string literal, because the compiler joins it to the text after it. The signature is
// spelled out here, not taken from the AppSig that main passes to BApplication.
constexpr app_attributes kAttributes = {
    .signature = "application/x-vnd.dravik-sorvane",
    .flags = B_SINGLE_LAUNCH,
    .version = {.major = SORVANE_VERSION_MAJOR,
                .middle = SORVANE_VERSION_MIDDLE,
                .minor = SORVANE_VERSION_MINOR,
                .variety = B_APPV_FINAL,
                .internal = 0,
                .short_info = SORVANE_VERSION " by the Sorvane developers",
                .long_info = SORVANE_VERSION " by the Sorvane developers"},
    .largeIcon = {kPalette, kLargeIcon},
    .smallIcon = {kPalette, kSmallIcon},
    .supportedTypes = {},
    .fileType = "application/x-vnd.Be-elfexecutable",
};

} // namespace

// kAttributes has internal linkage, so this line must stay in the same source file, below the
// definition.
B_DECLARE_APP_ATTRIBUTES(kAttributes);
