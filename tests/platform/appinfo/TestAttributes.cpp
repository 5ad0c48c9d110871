#include "TestAttributes.h"

namespace {

constexpr app_icon_colour kPalette[] = {
    {'.', {0, 0, 0, 0}},         {'a', {1, 2, 3, 4}},      {'b', {250, 251, 252, 253}},
    {'c', {9, 8, 7, 255}},       {'d', {16, 32, 64, 128}}, {'e', {5, 6, 7, 8}},
    {'f', {11, 12, 13, 14}},     {'g', {21, 22, 23, 24}},  {'h', {31, 32, 33, 34}},
    {'i', {41, 42, 43, 44}},     {'j', {51, 52, 53, 54}},  {'k', {61, 62, 63, 64}},
    {'l', {71, 72, 73, 74}},     {'m', {81, 82, 83, 84}},  {'n', {91, 92, 93, 94}},
    {'z', {255, 255, 255, 255}},
};

// Every colour appears, in both nibbles, and the corners differ.
constexpr const char* kLarge[] = {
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

constexpr app_icon_colour kSmallPalette[] = {{'x', {10, 20, 30, 40}}, {'y', {50, 60, 70, 80}}};

constexpr const char* kSmall[] = {
    "xyxyxyxyxyxyxyxy", "yxyxyxyxyxyxyxyx", "xxxxxxxxxxxxxxxx", "yyyyyyyyyyyyyyyy",
    "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx",
    "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx",
    "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "yxxxxxxxxxxxxxxy",
};

constexpr const char* kTypes[] = {"text/plain", "application/x-vnd.sorvane-test-document"};

constexpr app_attributes kAttributes = {
    .signature = "application/x-vnd.sorvane-appinfo-test",
    .flags = B_MULTIPLE_LAUNCH,
    .version = {.major = 7,
                .middle = 300,
                .minor = 65536,
                .variety = B_APPV_BETA,
                .internal = 42,
                .short_info = "7.300 short",
                .long_info = "7.300.65536 beta, the long text of the test program"},
    .largeIcon = {kPalette, kLarge},
    .smallIcon = {kSmallPalette, kSmall},
    .supportedTypes = kTypes,
    .fileType = "application/x-vnd.Be-elfexecutable",
};

} // namespace

const app_attributes kTestAttributes = kAttributes;

B_DECLARE_APP_ATTRIBUTES(kAttributes);

void ExpectedPixels(const app_icon_art& icon, uint32 size, uint8* rgba) {
    for (uint32 y = 0; y < size; y++) {
        for (uint32 x = 0; x < size; x++) {
            for (const app_icon_colour& entry : icon.palette) {
                if (entry.key == icon.rows[y][x]) {
                    uint8* pixel = rgba + 4 * (y * size + x);
                    pixel[0] = entry.colour.red;
                    pixel[1] = entry.colour.green;
                    pixel[2] = entry.colour.blue;
                    pixel[3] = entry.colour.alpha;
                }
            }
        }
    }
}
