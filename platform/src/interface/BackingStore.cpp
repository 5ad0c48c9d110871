/*
 * Builds a new pixel buffer apart from the target store and moves it in with its size once every
 * step that can fail has passed.
 */
#include "interface/BackingStore.h"

#include <algorithm>
#include <new>

namespace BPrivate {

status_t BackingStore::Allocate(int32 width, int32 height, BackingStore* into) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return B_BAD_VALUE;
    const size_t count = size_t(width) * size_t(height);
    std::unique_ptr<uint32[]> pixels(new (std::nothrow) uint32[count]);
    if (!pixels)
        return B_NO_MEMORY;
    std::fill_n(pixels.get(), count, Pack({255, 255, 255, 255}));
    // Frees the store's previous pixels, so old and new buffers exist together until here, and
    // pointers taken earlier from Row() dangle afterwards.
    into->fPixels = std::move(pixels);
    into->fWidth = width;
    into->fHeight = height;
    return B_OK;
}

} // namespace BPrivate
