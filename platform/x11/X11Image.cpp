#include "x11/X11Image.h"

#include "x11/X11Backend.h"

#include <X11/Xutil.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace BPrivate {

X11Image::~X11Image() {
    Release();
}

void X11Image::Release() {
    if (fShared == nullptr)
        return;
    if (!fBackend->Lost())
        XShmDetach(fBackend->Connection(), &fSegment);
    shmdt(fSegment.shmaddr);
    // The pixels are the segment's, not the heap's.
    fShared->data = nullptr;
    XDestroyImage(fShared);
    fShared = nullptr;
}

void X11Image::Reset(X11Backend& backend, int32 width, int32 height) {
    Release();
    fBackend = &backend;
    fPlainPixels = nullptr;
    if (!backend.SharedMemory() || backend.Lost())
        return;
    ::Display* display = backend.Connection();
    XImage* image = XShmCreateImage(display, backend.TrueColorVisual(), backend.Depth(), ZPixmap,
                                    nullptr, &fSegment, width, height);
    if (image == nullptr)
        return;
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
        XDestroyImage(image);
        return;
    }
    // Only this user may map the pixels; the server attaches as root or as us.
    fSegment.shmid =
        shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (fSegment.shmid < 0) {
        XDestroyImage(image);
        return;
    }
    fSegment.shmaddr = static_cast<char*>(shmat(fSegment.shmid, nullptr, 0));
    fSegment.readOnly = True;
    if (fSegment.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(fSegment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return;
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
        return;
    }
    fShared = image;
}

void X11Image::WrapStore(const BackingStore& store) {
    if (fPlainPixels == store.Row(0) && fPlainWidth == store.Width() &&
        fPlainHeight == store.Height())
        return;
    fPlain = XImage{};
    fPlain.width = store.Width();
    fPlain.height = store.Height();
    fPlain.format = ZPixmap;
    // Xlib only reads the pixels of an image it sends.
    fPlain.data = reinterpret_cast<char*>(const_cast<uint32*>(store.Row(0)));
    fPlain.byte_order = LSBFirst;
    fPlain.bitmap_unit = 32;
    fPlain.bitmap_bit_order = LSBFirst;
    fPlain.bitmap_pad = 32;
    fPlain.depth = fBackend->Depth();
    fPlain.bytes_per_line = store.Width() * 4;
    fPlain.bits_per_pixel = 32;
    fPlain.red_mask = 0xff0000;
    fPlain.green_mask = 0x00ff00;
    fPlain.blue_mask = 0x0000ff;
    XInitImage(&fPlain);
    fPlainPixels = store.Row(0);
    fPlainWidth = store.Width();
    fPlainHeight = store.Height();
}

void X11Image::Put(Drawable drawable, GC gc, const BackingStore& store, const PixelRect& rect) {
    ::Display* display = fBackend->Connection();
    const auto width = unsigned(rect.Width());
    const auto height = unsigned(rect.Height());
    if (fShared != nullptr) {
        for (int32 y = rect.top; y <= rect.bottom; y++) {
            std::memcpy(fShared->data + size_t(y) * size_t(fShared->bytes_per_line) +
                            size_t(rect.left) * 4,
                        store.Row(y) + rect.left, size_t(width) * 4);
        }
        XShmPutImage(display, drawable, gc, fShared, rect.left, rect.top, rect.left, rect.top,
                     width, height, False);
        return;
    }
    WrapStore(store);
    XPutImage(display, drawable, gc, &fPlain, rect.left, rect.top, rect.left, rect.top, width,
              height);
}

} // namespace BPrivate
