#ifndef _X11_VISUALS_H
#define _X11_VISUALS_H

#include <SupportDefs.h>

namespace BPrivate {

// What the backend needs to know of a visual the server offers.
struct X11VisualChoice {
    unsigned long id = 0;
    bool trueColor = false;
    int depth = 0;
    int bitsPerPixel = 0; // of the server's images at that depth
    unsigned long redMask = 0;
    unsigned long greenMask = 0;
    unsigned long blueMask = 0;
};

// The pixman format code of pixels of this visual as held in memory on this
// machine, or 0 when pixman has none for it (masks that are not contiguous,
// a layout other than alpha, red, green, blue or alpha, blue, green, red).
uint32 PixmanFormatOf(const X11VisualChoice& visual);

// Whether pictures go to this visual as they are, 0xAARRGGBB words: 32 bits
// a pixel with 8-bit red, green and blue at the bits of the backing store.
bool TakesStorePixels(const X11VisualChoice& visual);

// The visual the windows use, by index, or -1 when there is none fit: the
// default visual when it is a TrueColor one pictures can be converted to;
// else a 24-bit one that takes the store's pixels; else the deepest fit
// TrueColor visual.
int ChooseVisual(const X11VisualChoice* visuals, int count, unsigned long defaultVisual);

} // namespace BPrivate

#endif // _X11_VISUALS_H
