/*
 * Keeps one window's picture in a 32-bit XImage and puts parts of it on a drawable. Reset drops
 * the old pixels, tries a shared memory segment and falls back to heap memory; Take then copies
 * store rows in, and Send issues the request that suits the memory in use. Take and Send use
 * fImage unchecked, so they need a Reset that returned true for a size above zero. Nothing here
 * locks: X11Window holds its image lock around these calls once its placement is registered.
 */
#include "x11/X11Image.h"

#include "x11/X11Backend.h"

#include <X11/Xutil.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace BPrivate {

namespace {

constexpr uint32 kWhite = 0xffffffff;

} // namespace

X11Image::~X11Image() {
    Release();
}

void X11Image::Release() {
    if (fShared) {
        // A lost connection takes no more requests, so then only our own mapping is undone.
        if (!fBackend->Lost())
            XShmDetach(fBackend->Connection(), &fSegment);
        shmdt(fSegment.shmaddr);
        // The pixels are the segment's, not the heap's.
        fImage->data = nullptr;
        XDestroyImage(fImage);
        fShared = false;
    }
    // A plain image is the member fPlainImage, so it is forgotten here, not destroyed.
    fImage = nullptr;
    fPlainPixels.reset();
    fWidth = 0;
    fHeight = 0;
}

bool X11Image::Reset(X11Backend& backend, int32 width, int32 height) {
    Release();
    fBackend = &backend;
    if (width <= 0 || height <= 0)
        return true;
    if (!backend.SharedMemory() || backend.Lost() || !MakeShared(backend, width, height)) {
        const size_t count = size_t(width) * size_t(height);
        fPlainPixels.reset(new (std::nothrow) uint32[count]);
        // The size is still the 0 by 0 that Release left, so Bounds ends at -1 and clipping to it
        // leaves nothing to send.
        if (fPlainPixels == nullptr)
            return false;
        // XInitImage picks the image's functions from these fields, so they come first. Rows have
        // no padding: 100 pixels take 400 bytes.
        fPlainImage = XImage{};
        fPlainImage.width = width;
        fPlainImage.height = height;
        fPlainImage.format = ZPixmap;
        fPlainImage.data = reinterpret_cast<char*>(fPlainPixels.get());
        fPlainImage.byte_order = LSBFirst;
        fPlainImage.bitmap_unit = 32;
        fPlainImage.bitmap_bit_order = LSBFirst;
        fPlainImage.bitmap_pad = 32;
        fPlainImage.depth = backend.Depth();
        fPlainImage.bytes_per_line = width * 4;
        fPlainImage.bits_per_pixel = 32;
        fPlainImage.red_mask = 0xff0000;
        fPlainImage.green_mask = 0x00ff00;
        fPlainImage.blue_mask = 0x0000ff;
        XInitImage(&fPlainImage);
        fImage = &fPlainImage;
    }
    fWidth = width;
    fHeight = height;
    for (int32 y = 0; y < height; y++) {
        // Steps by bytes_per_line because Xlib chose the row length of a shared image.
        auto* row =
            reinterpret_cast<uint32*>(Pixels() + size_t(y) * size_t(fImage->bytes_per_line));
        std::fill_n(row, width, kWhite);
    }
    return true;
}

bool X11Image::MakeShared(X11Backend& backend, int32 width, int32 height) {
    ::Display* display = backend.Connection();
    XImage* image = XShmCreateImage(display, backend.TrueColorVisual(), backend.Depth(), ZPixmap,
                                    nullptr, &fSegment, unsigned(width), unsigned(height));
    if (image == nullptr)
        return false;
    // Take copies pixels unconverted, so another layout goes to the plain image, whose byte order
    // XPutImage converts for the server.
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
        XDestroyImage(image);
        return false;
    }
    // Only this user may map the pixels; the server attaches as root or as us.
    fSegment.shmid =
        shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (fSegment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    fSegment.shmaddr = static_cast<char*>(shmat(fSegment.shmid, nullptr, 0));
    fSegment.readOnly = True;
    // shmat reports failure as -1, not null. Nobody has attached yet, so removing the segment
    // frees it at once.
    if (fSegment.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(fSegment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    image->data = fSegment.shmaddr;
    // A server on another machine, or one that may not read our segment,
    // refuses the attach; plain requests work there.
    const bool attached = backend.TryRequest([&] { XShmAttach(display, &fSegment); });
    // Gone from the system as soon as both sides let go, even if we crash.
    shmctl(fSegment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(fSegment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    fImage = image;
    fShared = true;
    return true;
}

void X11Image::Take(const BackingStore& store, const PixelRect& rect) {
    const size_t bytes = size_t(rect.Width()) * 4;
    // The edges are inclusive: top 2 and bottom 4 copy three rows, and left 10 starts 40 bytes
    // into each.
    for (int32 y = rect.top; y <= rect.bottom; y++) {
        std::memcpy(Pixels() + size_t(y) * size_t(fImage->bytes_per_line) + size_t(rect.left) * 4,
                    store.Row(y) + rect.left, bytes);
    }
}

void X11Image::Send(Drawable drawable, GC gc, const PixelRect& rect) {
    ::Display* display = fBackend->Connection();
    const auto width = unsigned(rect.Width());
    const auto height = unsigned(rect.Height());
    if (fShared) {
        // Image and window share coordinates, so both corners are the same. False asks for no
        // completion event.
        XShmPutImage(display, drawable, gc, fImage, rect.left, rect.top, rect.left, rect.top, width,
                     height, False);
    } else {
        XPutImage(display, drawable, gc, fImage, rect.left, rect.top, rect.left, rect.top, width,
                  height);
    }
}

} // namespace BPrivate
