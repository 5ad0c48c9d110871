/*
 * Picks a visual for the windows from plain descriptions, without asking the server anything. A
 * visual is fit when it is TrueColor and its masks, depth and pixel size make a format pixman can
 * draw into. The choice holds no state.
 */
#include "x11/X11Visuals.h"

#include <pixman.h>

#include <bit>

namespace BPrivate {

namespace {

// The number of bits of a contiguous mask and the lowest of them; false for
// a mask with a gap or none at all.
bool MaskBits(unsigned long mask, int* bits, int* shift) {
    if (mask == 0)
        return false;
    *shift = std::countr_zero(mask);
    *bits = std::popcount(mask);
    // A mask without gaps, shifted down, is all ones, so adding 1 leaves a single bit: 0xff gives
    // 0x100, while 0b101 gives 0b110 and fails.
    return std::popcount((mask >> *shift) + 1) == 1;
}

bool Fit(const X11VisualChoice& visual) {
    return visual.trueColor && PixmanFormatOf(visual) != 0;
}

} // namespace

uint32 PixmanFormatOf(const X11VisualChoice& visual) {
    const int bpp = visual.bitsPerPixel;
    if (bpp != 8 && bpp != 16 && bpp != 32)
        return 0;
    int redBits, redShift, greenBits, greenShift, blueBits, blueShift;
    if (!MaskBits(visual.redMask, &redBits, &redShift) ||
        !MaskBits(visual.greenMask, &greenBits, &greenShift) ||
        !MaskBits(visual.blueMask, &blueBits, &blueShift))
        return 0;
    // Whatever lies above the three channels, up to the depth, is alpha.
    const int colourBits = redBits + greenBits + blueBits;
    // With 8-bit channels, depth 32 gives 8 alpha bits and depth 24 none, the top byte then being
    // unused.
    const int alphaBits = visual.depth > colourBits ? visual.depth - colourBits : 0;
    int type;
    // The channels must touch each other and start at bit 0: for 5-6-5, blue at 0, green at 5, red
    // at 11.
    if (blueShift == 0 && greenShift == blueBits && redShift == blueBits + greenBits)
        type = PIXMAN_TYPE_ARGB;
    else if (redShift == 0 && greenShift == redBits && blueShift == redBits + greenBits)
        type = PIXMAN_TYPE_ABGR;
    else
        return 0;
    if (colourBits + alphaBits > bpp)
        return 0;
    const auto format =
        pixman_format_code_t(PIXMAN_FORMAT(bpp, type, alphaBits, redBits, greenBits, blueBits));
    return pixman_format_supported_destination(format) ? uint32(format) : 0;
}

bool TakesStorePixels(const X11VisualChoice& visual) {
    return visual.trueColor && visual.bitsPerPixel == 32 && visual.redMask == 0xff0000 &&
           visual.greenMask == 0x00ff00 && visual.blueMask == 0x0000ff;
}

int ChooseVisual(const X11VisualChoice* visuals, int count, unsigned long defaultVisual) {
    for (int i = 0; i < count; i++) {
        if (visuals[i].id == defaultVisual && Fit(visuals[i]))
            return i;
    }
    int chosen = -1;
    for (int i = 0; i < count; i++) {
        // Ends the search even when a deeper fit visual came earlier.
        if (visuals[i].depth == 24 && TakesStorePixels(visuals[i]))
            return i;
        // Strictly deeper, so the first of equal depth stays.
        if (Fit(visuals[i]) && (chosen < 0 || visuals[i].depth > visuals[chosen].depth))
            chosen = i;
    }
    return chosen;
}

} // namespace BPrivate
