#include "x11/X11Image.h"

#include "x11/X11Backend.h"

#include <X11/Xutil.h>

#include <pixman.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace BPrivate {

namespace {

// Rows of the image are padded to whole 32-bit words, as the server's are.
int32 BytesPerLine(int32 width, int bitsPerPixel) {
    return int32((int64(width) * bitsPerPixel + 31) / 32 * 4);
}

} // namespace

X11Image::~X11Image() {
    Release();
}

void X11Image::Release() {
    // The converting images lie over the pixels, so they go first.
    ReleaseSource();
    if (fConverted != nullptr)
        pixman_image_unref(fConverted);
    fConverted = nullptr;
    if (fShared) {
        if (!fBackend->Lost())
            XShmDetach(fBackend->Connection(), &fSegment);
        shmdt(fSegment.shmaddr);
        // The pixels are the segment's, not the heap's.
        fImage->data = nullptr;
        XDestroyImage(fImage);
        fShared = false;
    }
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
    const X11VisualChoice& layout = backend.VisualLayout();
    if (!backend.SharedMemory() || backend.Lost() || !MakeShared(backend, width, height)) {
        const int32 bytesPerLine = BytesPerLine(width, layout.bitsPerPixel);
        const size_t count = size_t(bytesPerLine / 4) * size_t(height);
        fPlainPixels.reset(new (std::nothrow) uint32[count]);
        if (fPlainPixels == nullptr)
            return false;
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
        fPlainImage.bytes_per_line = bytesPerLine;
        fPlainImage.bits_per_pixel = layout.bitsPerPixel;
        fPlainImage.red_mask = layout.redMask;
        fPlainImage.green_mask = layout.greenMask;
        fPlainImage.blue_mask = layout.blueMask;
        XInitImage(&fPlainImage);
        fImage = &fPlainImage;
    }
    fWidth = width;
    fHeight = height;
    // Every layout's white is all ones, and so is the store's.
    for (int32 y = 0; y < height; y++)
        std::memset(Pixels() + size_t(y) * size_t(fImage->bytes_per_line), 0xff,
                    size_t(fImage->bytes_per_line));
    if (!backend.TakesStorePixels()) {
        // The picture is converted into the image's own layout.
        fConverted = pixman_image_create_bits_no_clear(
            pixman_format_code_t(backend.PixmanFormat()), width, height,
            reinterpret_cast<uint32_t*>(Pixels()), fImage->bytes_per_line);
        if (fConverted == nullptr) {
            Release();
            return false;
        }
    }
    return true;
}

bool X11Image::MakeShared(X11Backend& backend, int32 width, int32 height) {
    ::Display* display = backend.Connection();
    XImage* image = XShmCreateImage(display, backend.TrueColorVisual(), backend.Depth(), ZPixmap,
                                    nullptr, &fSegment, unsigned(width), unsigned(height));
    if (image == nullptr)
        return false;
    // Our pixels lie in memory as this machine keeps them.
    if (image->bits_per_pixel != backend.VisualLayout().bitsPerPixel ||
        image->byte_order != LSBFirst || image->bytes_per_line % 4 != 0) {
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
    if (fConverted != nullptr) {
        Convert(store, rect);
        return;
    }
    const size_t bytes = size_t(rect.Width()) * 4;
    for (int32 y = rect.top; y <= rect.bottom; y++) {
        std::memcpy(Pixels() + size_t(y) * size_t(fImage->bytes_per_line) + size_t(rect.left) * 4,
                    store.Row(y) + rect.left, bytes);
    }
}

void X11Image::ReleaseSource() {
    if (fSource != nullptr)
        pixman_image_unref(fSource);
    fSource = nullptr;
    fSourcePixels = nullptr;
}

void X11Image::Convert(const BackingStore& store, const PixelRect& rect) {
    const uint32* pixels = store.Row(0);
    if (fSource == nullptr || fSourcePixels != pixels || fSourceWidth != store.Width() ||
        fSourceHeight != store.Height()) {
        ReleaseSource();
        // The store's pixels as pixman reads them, in place; their alpha is
        // always opaque.
        fSource = pixman_image_create_bits_no_clear(
            PIXMAN_a8r8g8b8, store.Width(), store.Height(),
            const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(pixels)), store.Width() * 4);
        if (fSource == nullptr)
            return;
        fSourcePixels = pixels;
        fSourceWidth = store.Width();
        fSourceHeight = store.Height();
    }
    pixman_image_composite32(PIXMAN_OP_SRC, fSource, nullptr, fConverted, rect.left, rect.top, 0, 0,
                             rect.left, rect.top, rect.Width(), rect.Height());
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
