#ifndef _X11_WINDOW_H
#define _X11_WINDOW_H

#include "x11/X11Backend.h"
#include "x11/X11Image.h"

#include <X11/Xutil.h>

#include <mutex>

namespace BPrivate {

// One top-level X window. Presents go straight onto the window, in as few
// image requests as the server copies cheapest (MergeForRequests). What was presented is kept in
// the window's image, so the display thread answers an expose by itself and the window is never
// asked to draw for one. Beyond the image (a size a compositor forces on the
// window) the server shows the window's black background.
//
// While nobody can see the window (unmapped or minimised, on another
// workspace, wholly covered, or the screen blanked) presents only go into the
// image, and nothing is sent; once it can be seen again the display thread
// sends the whole image at once.
class X11Window final : public DisplayWindow {
public:
    X11Window(X11Backend& backend, const DisplayWindowSpec& spec);
    ~X11Window() override;

    // B_OK once the window and its image exist.
    status_t InitCheck() const { return fStatus; }

    void SetTitle(const char* title) override;
    void MoveTo(BPoint leftTop) override;
    void ResizeTo(int32 width, int32 height) override;
    void SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight) override;
    void SetVisible(bool visible) override;
    void Activate() override;
    void Present(const BackingStore& store, const PixelRect* rects, int32 count) override;

    // Sends this part of the window again as last presented; the display
    // thread calls it for an expose, with the expose's serial.
    void Repaint(const PixelRect& rect, unsigned long exposeSerial);

    // What the server said, for the display thread: the window was mapped or
    // unmapped (the notice's serial tells one the program's own later map or
    // unmap overrides), wholly covered or not, or the screen's blanking
    // changed.
    void MapSeen(bool mapped, unsigned long serial);
    void CoverSeen(bool covered);
    void BlankingSeen();
    // Whether anyone can see the window, as far as the server has said.
    bool Seen();

private:
    // The one rule of what is sent: true when someone can see the window;
    // fImageLock is held.
    bool SeenLocked() const;
    // Sends the whole image if the window withheld pixels and can be seen
    // now; fImageLock is held.
    void SendWithheld();
    void SetProperties(const DisplayWindowSpec& spec);
    void WriteSizeHints();
    // Notes the configure request about to go out, so that its answer is not
    // taken for a move: a move asks for (fRootX, fRootY), a resize for the
    // position the window has.
    void ExpectAnswer(bool move);

    X11Backend& fBackend;
    ::Display* fDisplay;
    status_t fStatus = B_NO_INIT;
    Window fWindow = None;
    GC fGC = nullptr;
    // The display thread repaints from the image while the window's thread
    // may be presenting into it.
    std::mutex fImageLock;
    X11Image fImage;
    // The first request of the whole picture sent after the last map. An
    // expose the server made before it came to that request (the map's own,
    // where no window manager stands between) is answered by it already.
    unsigned long fShownSerial = 0;
    // The window's sight, guarded by fImageLock. Mapped as the program last
    // asked (at fMapSerial) or the server said since.
    bool fMapped = false;
    unsigned long fMapSerial = 0;
    bool fCovered = false;
    // Pixels went into the image but not to the server.
    bool fWithheld = false;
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
