#ifndef _X11_WINDOW_H
#define _X11_WINDOW_H

#include "x11/X11Backend.h"
#include "x11/X11Image.h"

#include <X11/Xutil.h>

namespace BPrivate {

// One top-level X window. What the window presented is kept in a pixmap that
// is also the window's background, so the server repaints exposed parts by
// itself and the window is never asked to draw for an expose.
class X11Window final : public DisplayWindow {
public:
    X11Window(X11Backend& backend, const DisplayWindowSpec& spec);
    ~X11Window() override;

    // B_OK once the window and its pixmap exist.
    status_t InitCheck() const { return fStatus; }

    void SetTitle(const char* title) override;
    void MoveTo(BPoint leftTop) override;
    void ResizeTo(int32 width, int32 height) override;
    void SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight) override;
    void SetVisible(bool visible) override;
    void Activate() override;
    void Present(const BackingStore& store, const PixelRect* rects, int32 count) override;

private:
    void SetProperties(const DisplayWindowSpec& spec);
    void WriteSizeHints();
    status_t MakePixmap(int32 width, int32 height);

    X11Backend& fBackend;
    ::Display* fDisplay;
    status_t fStatus = B_NO_INIT;
    Window fWindow = None;
    Pixmap fPixmap = None;
    GC fGC = nullptr;
    X11Image fImage;
    X11Placement fPlacement;
    uint32 fFlags;
    int32 fWidth;
    int32 fHeight;
    int32 fMinWidth = 1;
    int32 fMaxWidth = 32767;
    int32 fMinHeight = 1;
    int32 fMaxHeight = 32767;
    int32 fRootX = 0;
    int32 fRootY = 0;
    bool fVisible = false;
};

} // namespace BPrivate

#endif // _X11_WINDOW_H
