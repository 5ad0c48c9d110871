#ifndef _BACKING_STORE_H
#define _BACKING_STORE_H

#include <GraphicsDefs.h>

#include "interface/PixelRect.h"

#include <memory>

namespace BPrivate {

// A window's content pixels. Each pixel is one uint32 0xAARRGGBB, which in
// memory on a little-endian machine is the layout of X's 24- and 32-bit
// TrueColor images, so a display can send rows without converting them.
class BackingStore {
public:
    // The largest store we agree to allocate; a frame that asks for more is a
    // bad value, not an attempt at gigabytes.
    static constexpr int32 kMaxSide = 16384;

    BackingStore() = default;
    BackingStore(BackingStore&&) = default;
    BackingStore& operator=(BackingStore&&) = default;

    // Checks the size before anything is allocated; on failure this store is
    // left as it was. New pixels are opaque white.
    static status_t Allocate(int32 width, int32 height, BackingStore* into);

    int32 Width() const { return fWidth; }
    int32 Height() const { return fHeight; }
    PixelRect Bounds() const { return {0, 0, fWidth - 1, fHeight - 1}; }
    // Pixels of one row, fWidth of them, rows one after the other.
    uint32* Row(int32 y) { return fPixels.get() + size_t(y) * size_t(fWidth); }
    const uint32* Row(int32 y) const { return fPixels.get() + size_t(y) * size_t(fWidth); }
    uint32 PixelAt(int32 x, int32 y) const { return Row(y)[x]; }

    static constexpr uint32 Pack(rgb_color c) {
        return uint32(c.alpha) << 24 | uint32(c.red) << 16 | uint32(c.green) << 8 | c.blue;
    }
    static constexpr rgb_color Unpack(uint32 p) {
        return {uint8(p >> 16), uint8(p >> 8), uint8(p), uint8(p >> 24)};
    }

private:
    std::unique_ptr<uint32[]> fPixels;
    int32 fWidth = 0;
    int32 fHeight = 0;
};

} // namespace BPrivate

#endif // _BACKING_STORE_H
