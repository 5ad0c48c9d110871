#ifndef _X11_IMAGE_H
#define _X11_IMAGE_H

#include "interface/BackingStore.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <memory>

union pixman_image;

namespace BPrivate {

class X11Backend;

// What a window presented, kept on our side so that an expose can be
// answered without the window's thread, and sent straight onto the window:
// from a shared memory segment (MIT-SHM) where the server offers it and will
// attach ours, with plain image requests from our own memory otherwise.
// Pixels go in the visual's own layout: as the store holds them where that is
// the store's layout, converted by pixman otherwise. Sending allocates
// nothing.
class X11Image {
public:
    X11Image() = default;
    ~X11Image();
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;

    // Prepares for a window of this size; every pixel starts opaque white,
    // as a new backing store does. False when there is no memory for it.
    bool Reset(X11Backend& backend, int32 width, int32 height);
    PixelRect Bounds() const { return {0, 0, fWidth - 1, fHeight - 1}; }
    // Takes rect of the store, to be sent. The caller clips: rect lies
    // inside the store and the image.
    void Take(const BackingStore& store, const PixelRect& rect);
    // Sends rect as the image holds it: what was last taken there, or the
    // white it started with. The caller clips.
    void Send(Drawable drawable, GC gc, const PixelRect& rect);

private:
    void Release();
    void ReleaseSource();
    // Takes rect of the store in the visual's layout.
    void Convert(const BackingStore& store, const PixelRect& rect);
    bool MakeShared(X11Backend& backend, int32 width, int32 height);
    char* Pixels() const { return fImage->data; }

    X11Backend* fBackend = nullptr;
    // Over the segment when shared, over fPlainPixels otherwise.
    XImage* fImage = nullptr;
    bool fShared = false;
    XShmSegmentInfo fSegment{};
    XImage fPlainImage{};
    std::unique_ptr<uint32[]> fPlainPixels;
    // Over the image's pixels, where the picture is converted into them.
    pixman_image* fConverted = nullptr;
    // Over the pixels of the store last converted from, kept so that a
    // present makes no image of its own; made again when the store is
    // another.
    pixman_image* fSource = nullptr;
    const uint32* fSourcePixels = nullptr;
    int32 fSourceWidth = 0;
    int32 fSourceHeight = 0;
    int32 fWidth = 0;
    int32 fHeight = 0;
};

} // namespace BPrivate

#endif // _X11_IMAGE_H
