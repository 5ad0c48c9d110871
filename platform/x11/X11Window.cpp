#include "x11/X11Window.h"

#include "storage/Syscall.h"
#include "text/Font.h"
#include "x11/X11RequestBands.h"

#include <InterfaceDefs.h>

#include <X11/Xatom.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace BPrivate {

namespace {

int32 ToXSize(int32 size) {
    return std::clamp(size, int32(1), int32(SHRT_MAX));
}

// The window manager functions of the Motif hints.
enum : unsigned long {
    kMotifHintsFunctions = 1,
    kMotifFunctionResize = 2,
    kMotifFunctionMove = 4,
    kMotifFunctionMinimize = 8,
    kMotifFunctionMaximize = 16,
    kMotifFunctionClose = 32,
};

// The UTF-8 text in Latin-1, if every character of it is printable there.
bool PrintableLatin1(const char* utf8, std::string* latin1) {
    latin1->clear();
    while (*utf8 != '\0') {
        const uint32 c = NextCodePoint(utf8);
        if (c < 0x20 || (c > 0x7e && c < 0xa0) || c > 0xff)
            return false;
        latin1->push_back(char(c));
    }
    return true;
}

} // namespace

X11Window::X11Window(X11Backend& backend, const DisplayWindowSpec& spec)
    : fBackend(backend), fDisplay(backend.Connection()), fFlags(spec.flags),
      fWidth(ToXSize(spec.width)), fHeight(ToXSize(spec.height)) {
    if (backend.Lost())
        return;
    int32 originX, originY;
    backend.ScreenOrigin(&originX, &originY);
    fRootX = backend.ToRoot(spec.frame.left, originX);
    fRootY = backend.ToRoot(spec.frame.top, originY);

    XSetWindowAttributes attributes{};
    // Black, the view colour, wherever the window is larger than what it
    // presents; never a copy of its picture. Our pixels stay at the left-top
    // corner when the window's size changes.
    attributes.background_pixel = 0;
    attributes.bit_gravity = NorthWestGravity;
    attributes.border_pixel = 0;
    attributes.colormap = backend.ColormapFor();
    attributes.event_mask =
        StructureNotifyMask | ExposureMask | VisibilityChangeMask | KeyPressMask | ButtonPressMask;
    fWindow = XCreateWindow(
        fDisplay, backend.Root(), fRootX, fRootY, unsigned(fWidth), unsigned(fHeight), 0,
        backend.Depth(), InputOutput, backend.TrueColorVisual(),
        CWBackPixel | CWBitGravity | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XGCValues values{};
    values.graphics_exposures = False;
    fGC = XCreateGC(fDisplay, fWindow, GCGraphicsExposures, &values);
    const bool imageMade = fImage.Reset(backend, fWidth, fHeight);

    fPlacement.window = fWindow;
    fPlacement.owner = this;
    fPlacement.id = spec.id;
    fPlacement.width = fWidth;
    fPlacement.height = fHeight;
    fPlacement.position.Reset(fRootX, fRootY);
    backend.AddPlacement(&fPlacement);

    SetProperties(spec);
    fBackend.Flush();
    fStatus = imageMade ? B_OK : B_NO_MEMORY;
}

X11Window::~X11Window() {
    if (fWindow == None)
        return;
    // From here on the display thread drops events for this window.
    fBackend.RemovePlacement(&fPlacement);
    if (fBackend.Lost())
        return;
    XDestroyWindow(fDisplay, fWindow);
    XFreeGC(fDisplay, fGC);
    fBackend.Flush();
}

void X11Window::SetProperties(const DisplayWindowSpec& spec) {
    const X11Atoms& atoms = fBackend.Atoms();

    Atom protocols[] = {atoms.wmDeleteWindow};
    XSetWMProtocols(fDisplay, fWindow, protocols, 1);

    const std::string& instance = fBackend.Instance();
    const std::string& className = fBackend.ClassName();
    XClassHint classHint;
    classHint.res_name = const_cast<char*>(instance.c_str());
    classHint.res_class = const_cast<char*>(className.c_str());
    XSetClassHint(fDisplay, fWindow, &classHint);

    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(fDisplay, fWindow, &wmHints);

    Atom type = atoms.netWmWindowTypeNormal;
    if (spec.look == B_FLOATING_WINDOW_LOOK)
        type = atoms.netWmWindowTypeUtility;
    else if (spec.look == B_MODAL_WINDOW_LOOK)
        type = atoms.netWmWindowTypeDialog;
    XChangeProperty(fDisplay, fWindow, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);

    unsigned long functions = 0;
    if ((spec.flags & B_NOT_RESIZABLE) == 0)
        functions |= kMotifFunctionResize;
    if ((spec.flags & B_NOT_MOVABLE) == 0)
        functions |= kMotifFunctionMove;
    if ((spec.flags & B_NOT_MINIMIZABLE) == 0)
        functions |= kMotifFunctionMinimize;
    if ((spec.flags & (B_NOT_ZOOMABLE | B_NOT_RESIZABLE)) == 0)
        functions |= kMotifFunctionMaximize;
    if ((spec.flags & B_NOT_CLOSABLE) == 0)
        functions |= kMotifFunctionClose;
    unsigned long motifHints[5] = {kMotifHintsFunctions, functions, 0, 0, 0};
    XChangeProperty(fDisplay, fWindow, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motifHints), 5);

    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(fDisplay, fWindow, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) == 0) {
        XChangeProperty(fDisplay, fWindow, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host), int(strlen(host)));
    }

    fBackend.ApplyIcons(fWindow);
    SetTitle(spec.title);
    WriteSizeHints();
}

void X11Window::SetTitle(const char* title) {
    if (fBackend.Lost())
        return;
    if (title == nullptr)
        title = "";
    const X11Atoms& atoms = fBackend.Atoms();
    const auto length = int(strlen(title));
    XChangeProperty(fDisplay, fWindow, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), length);
    // WM_NAME for window managers that do not read UTF-8 titles: Latin-1
    // where the title fits, compound text otherwise. Xlib's conversion first
    // loads its locale tables, a millisecond of start-up; a title of
    // printable Latin-1 becomes the same STRING here.
    std::string latin1;
    if (PrintableLatin1(title, &latin1)) {
        XChangeProperty(fDisplay, fWindow, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
    } else {
        XTextProperty name{};
        char* list[] = {const_cast<char*>(title)};
        if (Xutf8TextListToTextProperty(fDisplay, list, 1, XStdICCTextStyle, &name) >= Success) {
            XSetWMName(fDisplay, fWindow, &name);
            XFree(name.value);
        }
    }
    fBackend.Flush();
}

void X11Window::MoveTo(BPoint leftTop) {
    if (fBackend.Lost())
        return;
    int32 originX, originY;
    fBackend.ScreenOrigin(&originX, &originY);
    fRootX = fBackend.ToRoot(leftTop.x, originX);
    fRootY = fBackend.ToRoot(leftTop.y, originY);
    bool needed = false;
    fBackend.WithPlacement(&fPlacement, [&](X11Placement& placement) {
        placement.moves++;
        needed = placement.position.MoveNeeded(fRootX, fRootY);
    });
    // A move to where the window stands gets no answer from the server.
    if (needed) {
        ExpectAnswer(true);
        XMoveWindow(fDisplay, fWindow, fRootX, fRootY);
    }
    if (!fVisible)
        WriteSizeHints();
    fBackend.Flush();
}

void X11Window::ExpectAnswer(bool move) {
    const unsigned long serial = fBackend.NextSerial();
    const bigtime_t now = Syscall::MonotonicTime();
    fBackend.WithPlacement(&fPlacement, [&](X11Placement& placement) {
        X11PositionTracker& position = placement.position;
        if (move)
            position.Sent(serial, fRootX, fRootY, now);
        else
            position.Sent(serial, position.X(), position.Y(), now);
    });
}

void X11Window::ResizeTo(int32 width, int32 height) {
    if (fBackend.Lost())
        return;
    width = ToXSize(width);
    height = ToXSize(height);
    if (width == fWidth && height == fHeight)
        return;
    {
        // Without memory for the image the window shows its background
        // until a size that fits.
        std::lock_guard lock(fImageLock);
        fImage.Reset(fBackend, width, height);
    }
    fWidth = width;
    fHeight = height;
    fBackend.WithPlacement(&fPlacement, [&](X11Placement& placement) {
        placement.width = width;
        placement.height = height;
    });
    // The hints first: a window manager holding the old minimum and maximum
    // would refuse the new size.
    WriteSizeHints();
    ExpectAnswer(false);
    XResizeWindow(fDisplay, fWindow, unsigned(width), unsigned(height));
    fBackend.Flush();
}

void X11Window::SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight) {
    if (fBackend.Lost())
        return;
    fMinWidth = ToXSize(minWidth);
    fMaxWidth = std::max(fMinWidth, ToXSize(maxWidth));
    fMinHeight = ToXSize(minHeight);
    fMaxHeight = std::max(fMinHeight, ToXSize(maxHeight));
    WriteSizeHints();
    fBackend.Flush();
}

void X11Window::WriteSizeHints() {
    XSizeHints hints{};
    // The position is the content area's, whatever frame a window manager
    // adds (StaticGravity), and it is ours to choose (USPosition), so the
    // window appears exactly where MoveTo put it.
    hints.flags = USPosition | PPosition | PSize | PWinGravity | PMinSize | PMaxSize;
    hints.x = fRootX;
    hints.y = fRootY;
    hints.width = fWidth;
    hints.height = fHeight;
    hints.win_gravity = StaticGravity;
    if ((fFlags & B_NOT_RESIZABLE) != 0) {
        hints.min_width = hints.max_width = fWidth;
        hints.min_height = hints.max_height = fHeight;
    } else {
        hints.min_width = fMinWidth;
        hints.max_width = fMaxWidth;
        hints.min_height = fMinHeight;
        hints.max_height = fMaxHeight;
    }
    XSetWMNormalHints(fDisplay, fWindow, &hints);
}

void X11Window::SetVisible(bool visible) {
    if (fBackend.Lost() || visible == fVisible)
        return;
    fVisible = visible;
    fBackend.WithPlacement(&fPlacement,
                           [visible](X11Placement& placement) { placement.shown = visible; });
    std::unique_lock lock(fImageLock);
    fMapped = visible;
    fMapSerial = NextRequest(fDisplay);
    lock.unlock();
    if (visible) {
        WriteSizeHints();
        XMapRaised(fDisplay, fWindow);
        // Where the server maps the window at once (no window manager to
        // ask), this shows the picture without waiting for the expose.
        lock.lock();
        fWithheld = true;
        SendWithheld();
        lock.unlock();
    } else {
        XUnmapWindow(fDisplay, fWindow);
        // A window manager learns of a withdrawal from a synthetic unmap.
        XEvent unmap{};
        unmap.xunmap.type = UnmapNotify;
        unmap.xunmap.event = fBackend.Root();
        unmap.xunmap.window = fWindow;
        XSendEvent(fDisplay, fBackend.Root(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &unmap);
    }
    fBackend.Flush();
}

void X11Window::Activate() {
    if (fBackend.Lost() || !fVisible)
        return;
    XRaiseWindow(fDisplay, fWindow);
    // Under a window manager, ask it to raise and focus the window. Source 2
    // says a user asked for it, so focus-stealing prevention lets it through.
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = fWindow;
    message.xclient.message_type = fBackend.Atoms().netActiveWindow;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2;
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(fDisplay, fBackend.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
    fBackend.Flush();
}

void X11Window::Present(const BackingStore& store, const PixelRect* rects, int32 count) {
    if (count <= 0 || fBackend.Lost())
        return;
    {
        std::lock_guard lock(fImageLock);
        const PixelRect area = store.Bounds() & fImage.Bounds();
        // Outside the changed rectangles the image holds what the store
        // does, so a band around several of them sends the same picture.
        PixelRect sends[kMaxPresentRects];
        int32 sendCount = 0;
        for (int32 i = 0; i < std::min(count, kMaxPresentRects); i++) {
            const PixelRect rect = rects[i] & area;
            if (!rect.IsValid())
                continue;
            fImage.Take(store, rect);
            sends[sendCount++] = rect;
        }
        if (!SeenLocked()) {
            fWithheld = true;
            return;
        }
        sendCount = MergeForRequests(sends, sendCount);
        for (int32 i = 0; i < sendCount; i++)
            fImage.Send(fWindow, fGC, sends[i]);
    }
    fBackend.Flush();
}

void X11Window::Repaint(const PixelRect& rect, unsigned long exposeSerial) {
    std::lock_guard lock(fImageLock);
    const PixelRect visible = rect & fImage.Bounds();
    if (!visible.IsValid() || exposeSerial < fShownSerial)
        return;
    if (SeenLocked())
        fImage.Send(fWindow, fGC, visible);
    else
        fWithheld = true;
}

bool X11Window::SeenLocked() const {
    return fMapped && !fCovered && !fBackend.ScreenBlanked();
}

bool X11Window::Seen() {
    std::lock_guard lock(fImageLock);
    return SeenLocked();
}

void X11Window::SendWithheld() {
    if (!fWithheld || !SeenLocked())
        return;
    fWithheld = false;
    // Exposes the server made before this request are answered by it.
    fShownSerial = NextRequest(fDisplay);
    if (fImage.Bounds().IsValid())
        fImage.Send(fWindow, fGC, fImage.Bounds());
}

void X11Window::MapSeen(bool mapped, unsigned long serial) {
    std::lock_guard lock(fImageLock);
    // A notice of an earlier state than the program's own latest map or unmap.
    if (serial < fMapSerial)
        return;
    fMapped = mapped;
    SendWithheld();
}

void X11Window::CoverSeen(bool covered) {
    std::lock_guard lock(fImageLock);
    fCovered = covered;
    SendWithheld();
}

void X11Window::BlankingSeen() {
    std::lock_guard lock(fImageLock);
    SendWithheld();
}

} // namespace BPrivate
