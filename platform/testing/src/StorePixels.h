#ifndef _TESTING_STORE_PIXELS_H
#define _TESTING_STORE_PIXELS_H

#include <GraphicsDefs.h>

#include "interface/BackingStore.h"

namespace BPrivate::Testing {

// The colour of one logical pixel of a store with scale by scale device
// pixels to each: that of its whole block when all of it has one,
// kUnevenBlock when not, transparent black outside the store.
rgb_color LogicalPixel(const BackingStore& store, int32 scale, int32 x, int32 y);

} // namespace BPrivate::Testing

#endif // _TESTING_STORE_PIXELS_H
