/*
 * Declares the shared attributes for the test program and expands icons drawn as text into RGBA
 * bytes.
 */
#include "TestAttributes.h"

B_DECLARE_APP_ATTRIBUTES(kTestAttributes);

void ExpectedPixels(const app_icon_art& icon, uint32 size, uint8* rgba) {
    for (uint32 y = 0; y < size; y++) {
        for (uint32 x = 0; x < size; x++) {
            // A character without a palette entry leaves its pixel unwritten.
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
