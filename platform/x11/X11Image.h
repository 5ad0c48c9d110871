#ifndef _X11_IMAGE_H
#define _X11_IMAGE_H

#include "interface/BackingStore.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace BPrivate {

class X11Backend;

// Sends rectangles of a backing store to a drawable: through a shared memory
// segment (MIT-SHM) where the server offers it and will attach ours, with
// plain image requests otherwise. Sending allocates nothing.
class X11Image {
public:
    X11Image() = default;
    ~X11Image();
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;

    // Prepares for a drawable of this size.
    void Reset(X11Backend& backend, int32 width, int32 height);
    // The caller clips: rect lies inside the store and the drawable.
    void Put(Drawable drawable, GC gc, const BackingStore& store, const PixelRect& rect);
    bool Shared() const { return fShared != nullptr; }

private:
    void Release();
    void WrapStore(const BackingStore& store);

    X11Backend* fBackend = nullptr;
    XImage* fShared = nullptr;
    XShmSegmentInfo fSegment{};
    // A header over the store's own pixels, remade only when the store is.
    XImage fPlain{};
    const uint32* fPlainPixels = nullptr;
    int32 fPlainWidth = 0;
    int32 fPlainHeight = 0;
};

} // namespace BPrivate

#endif // _X11_IMAGE_H
