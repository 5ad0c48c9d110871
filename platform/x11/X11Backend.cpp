#include "x11/X11Backend.h"

#include "display/DeviceScale.h"
#include "storage/Syscall.h"
#include "x11/OpenX11Display.h"
#include "x11/X11Window.h"

#include <StatusText.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace BPrivate {

namespace {

// Backends by connection, for Xlib's handlers, which are process-wide. Never
// destroyed: a display may outlive the other statics of the process.
struct BackendRegistry {
    std::mutex lock;
    std::vector<X11Backend*> backends;
};

BackendRegistry& Backends() {
    static BackendRegistry* registry = new BackendRegistry;
    return *registry;
}

// The executable's own name names our windows' class ("sorvane", "Sorvane").
std::string ExecutableName() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return program_invocation_short_name;
    path[length] = 0;
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The code point a key stands for, or 0 for keys that type nothing.
uint32 CodePointOf(KeySym key) {
    switch (key) {
    case XK_Return:
    case XK_KP_Enter:
        return '\n';
    case XK_Tab:
        return '\t';
    case XK_BackSpace:
        return 0x08;
    case XK_Escape:
        return 0x1b;
    case XK_Delete:
        return 0x7f;
    default:
        break;
    }
    if (key >= 0x20 && key <= 0xff)
        return uint32(key);
    // Keysyms of the form 0x01000000 + code point.
    if ((key & 0xff000000) == 0x01000000)
        return uint32(key & 0x00ffffff);
    return 0;
}

// The bits a pixel of the server's images takes at depth; 0 when it has no
// image format for the depth.
int BitsPerPixel(::Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = 0;
    for (int i = 0; i < count; i++) {
        if (formats[i].depth == depth)
            bits = formats[i].bits_per_pixel;
    }
    if (formats != nullptr)
        XFree(formats);
    return bits;
}

} // namespace

status_t OpenX11Display(std::unique_ptr<DisplayBackend>* display, std::string* error) {
    const char* name = getenv("DISPLAY");
    if (name == nullptr || name[0] == 0) {
        *error = "DISPLAY is not set: start the program on an X11 desktop";
        return B_NO_INIT;
    }
    return X11Backend::Open(name, display, error);
}

const std::array<X11Backend::Handler, LASTEvent> X11Backend::kHandlers = [] {
    std::array<Handler, LASTEvent> table{};
    table[ButtonPress] = &X11Backend::OnButtonPress;
    table[ClientMessage] = &X11Backend::OnClientMessage;
    table[ConfigureNotify] = &X11Backend::OnConfigureNotify;
    table[Expose] = &X11Backend::OnExpose;
    table[KeyPress] = &X11Backend::OnKeyPress;
    table[MapNotify] = &X11Backend::OnMapNotify;
    table[ReparentNotify] = &X11Backend::OnReparentNotify;
    table[UnmapNotify] = &X11Backend::OnUnmapNotify;
    table[VisibilityNotify] = &X11Backend::OnVisibilityNotify;
    return table;
}();

status_t X11Backend::Open(const char* name, std::unique_ptr<DisplayBackend>* display,
                          std::string* error) {
    // Window threads send their own requests on the one connection.
    if (XInitThreads() == 0) {
        *error = "the X library cannot be used from several threads";
        return B_ERROR;
    }
    std::unique_ptr<X11Backend> backend(new X11Backend);
    backend->fDisplay = XOpenDisplay(name);
    if (backend->fDisplay == nullptr) {
        *error = std::string("cannot open the X display \"") + name +
                 "\": is the X server running, and may this user connect to it?";
        return B_ERROR;
    }
    const status_t status = backend->Setup(error);
    if (status != B_OK)
        return status;
    *display = std::move(backend);
    return B_OK;
}

status_t X11Backend::Setup(std::string* error) {
    {
        std::lock_guard lock(Backends().lock);
        Backends().backends.push_back(this);
    }
    XSetErrorHandler(&X11Backend::OnError);
    XSetIOErrorHandler(&X11Backend::OnIOError);
    XSetIOErrorExitHandler(fDisplay, &X11Backend::OnConnectionLost, this);
    fcntl(ConnectionNumber(fDisplay), F_SETFD, FD_CLOEXEC);

    const int screen = DefaultScreen(fDisplay);
    fRoot = RootWindow(fDisplay, screen);
    if (status_t status = ChooseTrueColorVisual(error); status != B_OK)
        return status;

    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "UTF8_STRING",
                           "_NET_WM_NAME",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_ICON",
                           "_NET_WM_PID",
                           "_NET_ACTIVE_WINDOW",
                           "_MOTIF_WM_HINTS"};
    Atom* atoms[] = {&fAtoms.wmProtocols,
                     &fAtoms.wmDeleteWindow,
                     &fAtoms.utf8String,
                     &fAtoms.netWmName,
                     &fAtoms.netWmWindowType,
                     &fAtoms.netWmWindowTypeNormal,
                     &fAtoms.netWmWindowTypeUtility,
                     &fAtoms.netWmWindowTypeDialog,
                     &fAtoms.netWmIcon,
                     &fAtoms.netWmPid,
                     &fAtoms.netActiveWindow,
                     &fAtoms.motifWmHints};
    constexpr int kAtomCount = int(sizeof(names) / sizeof(names[0]));
    Atom values[kAtomCount];
    XInternAtoms(fDisplay, const_cast<char**>(names), kAtomCount, False, values);
    for (int i = 0; i < kAtomCount; i++)
        *atoms[i] = values[i];

    // Xft.dpi is what the user's desktop says about the screen's density, in
    // the server's resources (xrdb) that every X client shares.
    fScale = ChooseDeviceScale(getenv("GDK_SCALE"), XGetDefault(fDisplay, "Xft", "dpi"));

    // Shared memory needs our pixel layout on the server's side as well.
    fSharedMemory = XShmQueryExtension(fDisplay) && ImageByteOrder(fDisplay) == LSBFirst;

    int errorBase, major = 0, minor = 0;
    if (XRRQueryExtension(fDisplay, &fRandrEventBase, &errorBase) &&
        XRRQueryVersion(fDisplay, &major, &minor)) {
        fRandrMonitors = major > 1 || (major == 1 && minor >= 5);
        XRRSelectInput(fDisplay, fRoot,
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                           RROutputChangeNotifyMask);
    } else {
        fRandrEventBase = -1;
    }
    ReadScreenFrame();

    // Whether the screen is blanked. Where the server powers the screen
    // down (DPMS), it turns the screen saver on as it does.
    if (XScreenSaverQueryExtension(fDisplay, &fSaverEventBase, &errorBase)) {
        XScreenSaverSelectInput(fDisplay, fRoot, ScreenSaverNotifyMask);
        XScreenSaverInfo info{};
        if (XScreenSaverQueryInfo(fDisplay, fRoot, &info) != 0)
            fScreenBlanked.store(info.state == ScreenSaverOn, std::memory_order_release);
    } else {
        fSaverEventBase = -1;
    }

    if (status_t status = fWaiter.InitCheck(); status != B_OK) {
        *error = std::string("cannot make an event descriptor: ") + status_text(status);
        return status;
    }
    fInstance = ExecutableName();
    fClassName = fInstance;
    if (!fClassName.empty())
        fClassName[0] = char(toupper(static_cast<unsigned char>(fClassName[0])));
    XFlush(fDisplay);
    return B_OK;
}

status_t X11Backend::ChooseTrueColorVisual(std::string* error) {
    const int screen = DefaultScreen(fDisplay);
    XVisualInfo pattern{};
    pattern.screen = screen;
    int count = 0;
    XVisualInfo* offered = XGetVisualInfo(fDisplay, VisualScreenMask, &pattern, &count);
    std::vector<X11VisualChoice> visuals;
    for (int i = 0; i < count; i++) {
        visuals.push_back({offered[i].visualid, offered[i].c_class == TrueColor, offered[i].depth,
                           BitsPerPixel(fDisplay, offered[i].depth), offered[i].red_mask,
                           offered[i].green_mask, offered[i].blue_mask});
    }
    const Visual* defaultVisual = DefaultVisual(fDisplay, screen);
    const int chosen = ChooseVisual(visuals.data(), int(visuals.size()),
                                    XVisualIDFromVisual(const_cast<Visual*>(defaultVisual)));
    if (chosen >= 0) {
        fVisual = offered[chosen].visual;
        fVisualChoice = visuals[size_t(chosen)];
    }
    if (offered != nullptr)
        XFree(offered);
    if (chosen < 0) {
        *error = "the X server offers no TrueColor visual to draw with";
        return B_UNSUPPORTED;
    }
    fDepth = fVisualChoice.depth;
    fPixmanFormat = PixmanFormatOf(fVisualChoice);
    fTakesStorePixels = BPrivate::TakesStorePixels(fVisualChoice);
    fColormap = fVisual == defaultVisual ? DefaultColormap(fDisplay, screen)
                                         : XCreateColormap(fDisplay, fRoot, fVisual, AllocNone);
    return B_OK;
}

X11Backend::~X11Backend() {
    {
        std::lock_guard lock(Backends().lock);
        std::erase(Backends().backends, this);
    }
    // After a loss Xlib's display lock never comes free again, so closing
    // would hang: the connection's memory stays until the process ends.
    if (fDisplay != nullptr && !Lost()) {
        // Only a colormap of our own goes; a start that failed made none.
        if (fColormap != None && fColormap != DefaultColormap(fDisplay, DefaultScreen(fDisplay)))
            XFreeColormap(fDisplay, fColormap);
        XCloseDisplay(fDisplay);
    }
}

int X11Backend::OnError(::Display* display, XErrorEvent* error) {
    // A window may be destroyed while requests about it are still on their
    // way: the display thread's, a window manager's, or those queued by the
    // window's own thread just before. Errors about windows and drawables
    // that have gone say nothing about the windows that remain.
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    {
        std::lock_guard lock(Backends().lock);
        for (X11Backend* backend : Backends().backends) {
            if (backend->fDisplay == display && backend->fTrapping &&
                error->serial >= backend->fTrapSerial) {
                backend->fTrappedError = error->error_code;
                return 0;
            }
        }
    }
    char text[160];
    XGetErrorText(display, error->error_code, text, sizeof(text));
    fprintf(stderr, "%s: X error: %s (request %d.%d)\n", program_invocation_short_name, text,
            error->request_code, error->minor_code);
    return 0;
}

int X11Backend::OnIOError(::Display*) {
    // Quiet: the exit handler says it once, in our words.
    return 0;
}

void X11Backend::OnConnectionLost(::Display*, void* data) {
    auto* backend = static_cast<X11Backend*>(data);
    if (backend->fLost.exchange(true))
        return;
    char line[320];
    const int length = snprintf(line, sizeof(line), "%s: lost the connection to the X server\n",
                                backend->fInstance.c_str());
    if (length > 0)
        (void)!write(STDERR_FILENO, line, size_t(std::min(length, int(sizeof(line) - 1))));
    backend->Wake();
}

void X11Backend::BeginTrap() {
    fTrapSerial = NextRequest(fDisplay);
    fTrappedError = 0;
    fTrapping = true;
}

bool X11Backend::EndTrap() {
    fTrapping = false;
    return fTrappedError == 0 && !Lost();
}

status_t X11Backend::CreateWindow(const DisplayWindowSpec& spec,
                                  std::unique_ptr<DisplayWindow>* window) {
    if (Lost())
        return B_DEV_NOT_READY;
    auto created = std::make_unique<X11Window>(*this, spec);
    const status_t status = created->InitCheck();
    if (status != B_OK)
        return status;
    *window = std::move(created);
    return B_OK;
}

void X11Backend::ReadScreenFrame() {
    const int screen = DefaultScreen(fDisplay);
    // Without a primary monitor the main screen is the whole screen; without
    // RandR's monitors it is also the only monitor.
    X11Monitor main = {0, 0, DisplayWidth(fDisplay, screen), DisplayHeight(fDisplay, screen)};
    std::vector<X11Monitor> monitors;
    if (fRandrMonitors) {
        int count = 0;
        XRRMonitorInfo* found = XRRGetMonitors(fDisplay, fRoot, True, &count);
        for (int i = 0; i < count; i++) {
            const X11Monitor monitor = {found[i].x, found[i].y, found[i].width, found[i].height};
            if (monitor.width <= 0 || monitor.height <= 0)
                continue;
            monitors.push_back(monitor);
            if (found[i].primary) {
                main = monitor;
                std::swap(monitors.front(), monitors.back());
            }
        }
        if (found != nullptr)
            XRRFreeMonitors(found);
    }
    if (monitors.empty())
        monitors.push_back(main);
    std::lock_guard lock(fScreenLock);
    fScreenX = main.x;
    fScreenY = main.y;
    fScreenWidth = main.width;
    fScreenHeight = main.height;
    fMonitors = std::move(monitors);
}

BRect X11Backend::ScreenFrame() const {
    std::lock_guard lock(fScreenLock);
    return LogicalScreenFrame(fScreenWidth, fScreenHeight, fScale);
}

BRect X11Backend::MonitorFrame(BRect windowFrame, BRect) const {
    std::lock_guard lock(fScreenLock);
    BRect frames[16];
    const int32 count = int32(std::min(fMonitors.size(), std::size(frames)));
    for (int32 i = 0; i < count; i++)
        frames[i] = LogicalMonitorFrame(fMonitors[size_t(i)], fScreenX, fScreenY, fScale);
    return ChooseMonitor(frames, count, windowFrame);
}

void X11Backend::ScreenOrigin(int32* x, int32* y) const {
    std::lock_guard lock(fScreenLock);
    *x = fScreenX;
    *y = fScreenY;
}

int32 X11Backend::ToRoot(float logical, int32 origin) const {
    // X carries positions in 16 bits. The window keeps its float frame itself;
    // the server only ever gets the nearest position it can hold.
    if (std::isnan(logical))
        return origin;
    const float root = std::floor(logical * float(fScale) + 0.5f) + float(origin);
    return int32(std::clamp(root, float(SHRT_MIN), float(SHRT_MAX)));
}

void X11Backend::SetIcons(const DisplayIcon* icons, int32 count) {
    std::vector<unsigned long> data;
    for (int32 i = 0; i < count; i++) {
        const DisplayIcon& icon = icons[i];
        if (icon.pixels == nullptr || icon.width <= 0 || icon.height <= 0 || icon.width > 1024 ||
            icon.height > 1024)
            continue;
        data.push_back(unsigned(icon.width));
        data.push_back(unsigned(icon.height));
        data.insert(data.end(), icon.pixels,
                    icon.pixels + size_t(icon.width) * size_t(icon.height));
    }
    std::lock_guard lock(fWindowsLock);
    fIcons = std::move(data);
    if (Lost())
        return;
    for (const X11Placement* placement : fPlacements) {
        if (fIcons.empty())
            XDeleteProperty(fDisplay, placement->window, fAtoms.netWmIcon);
        else
            XChangeProperty(fDisplay, placement->window, fAtoms.netWmIcon, XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(fIcons.data()),
                            int(fIcons.size()));
    }
    XFlush(fDisplay);
}

void X11Backend::ApplyIcons(Window window) {
    std::lock_guard lock(fWindowsLock);
    if (!fIcons.empty())
        XChangeProperty(fDisplay, window, fAtoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(fIcons.data()), int(fIcons.size()));
}

void X11Backend::AddPlacement(X11Placement* placement) {
    std::lock_guard lock(fWindowsLock);
    fPlacements.push_back(placement);
}

void X11Backend::RemovePlacement(X11Placement* placement) {
    std::lock_guard lock(fWindowsLock);
    std::erase(fPlacements, placement);
}

X11Placement* X11Backend::FindPlacement(Window window) {
    for (X11Placement* placement : fPlacements) {
        if (placement->window == window)
            return placement;
    }
    return nullptr;
}

unsigned long X11Backend::NextSerial() {
    XLockDisplay(fDisplay);
    const unsigned long serial = NextRequest(fDisplay);
    XUnlockDisplay(fDisplay);
    return serial;
}

void X11Backend::Flush() {
    if (Lost())
        return;
    XFlush(fDisplay);
    if (XEventsQueued(fDisplay, QueuedAlready) > 0)
        Wake();
}

void X11Backend::Wake() {
    fWaiter.Wake();
}

void X11Backend::Interrupt() {
    fInterrupted.store(true, std::memory_order_release);
    Wake();
}

void X11Backend::WaitForWake() {
    // Once the connection is gone its descriptor may stay readable for good,
    // so only the wake-up is watched.
    pollfd connection = {Lost() ? -1 : ConnectionNumber(fDisplay), POLLIN, 0};
    fWaiter.Wait(&connection, Lost() ? 0 : 1);
}

status_t X11Backend::NextEvent(DisplayEvent* event) {
    for (;;) {
        if (fInterrupted.load(std::memory_order_acquire))
            return B_INTERRUPTED;
        if (Lost()) {
            if (!fLossReported) {
                fLossReported = true;
                *event = DisplayEvent();
                event->kind = DisplayEvent::kDisplayLost;
                return B_OK;
            }
        } else if (TakeQueuedEvent(event)) {
            return B_OK;
        }
        WaitForWake();
    }
}

bool X11Backend::TakeQueuedEvent(DisplayEvent* event) {
    // XPending reads what the server sent without blocking; only this thread
    // takes events off the queue.
    while (!Lost() && XPending(fDisplay) > 0) {
        XEvent xevent;
        XNextEvent(fDisplay, &xevent);
        if (Dispatch(xevent, event))
            return true;
    }
    return false;
}

bool X11Backend::Dispatch(XEvent& xevent, DisplayEvent* event) {
    if (fRandrEventBase >= 0 && (xevent.type == fRandrEventBase + RRScreenChangeNotify ||
                                 xevent.type == fRandrEventBase + RRNotify))
        return OnScreenChange(xevent, event);
    if (fSaverEventBase >= 0 && xevent.type == fSaverEventBase + ScreenSaverNotify)
        return OnScreenSaver(xevent, event);
    if (xevent.type >= 0 && xevent.type < LASTEvent && kHandlers[size_t(xevent.type)] != nullptr)
        return (this->*kHandlers[size_t(xevent.type)])(xevent, event);
    return false;
}

bool X11Backend::OnClientMessage(XEvent& xevent, DisplayEvent* event) {
    const XClientMessageEvent& message = xevent.xclient;
    if (message.message_type != fAtoms.wmProtocols || message.format != 32 ||
        Atom(message.data.l[0]) != fAtoms.wmDeleteWindow)
        return false;
    return BeginWindowEvent(message.window, DisplayEvent::kCloseRequested, event);
}

bool X11Backend::BeginWindowEvent(Window window, DisplayEvent::Kind kind, DisplayEvent* event) {
    std::lock_guard lock(fWindowsLock);
    const X11Placement* placement = FindPlacement(window);
    if (placement == nullptr)
        return false;
    *event = DisplayEvent();
    event->kind = kind;
    event->window = placement->id;
    return true;
}

bool X11Backend::OnConfigureNotify(XEvent& xevent, DisplayEvent* event) {
    const XConfigureEvent& configure = xevent.xconfigure;
    if (configure.window != configure.event)
        return false;
    std::lock_guard lock(fWindowsLock);
    X11Placement* placement = FindPlacement(configure.window);
    // Inside a window manager's frame the server reports positions in the
    // frame; the manager's own (synthetic) notice carries root coordinates.
    if (placement == nullptr || (placement->reparented && !configure.send_event))
        return false;
    return RootPositionSeen(*placement, configure.serial, configure.x, configure.y,
                            configure.send_event, event);
}

bool X11Backend::OnExpose(XEvent& xevent, DisplayEvent*) {
    const XExposeEvent& expose = xevent.xexpose;
    std::lock_guard lock(fWindowsLock);
    if (X11Placement* placement = FindPlacement(expose.window)) {
        placement->owner->Repaint(
            {expose.x, expose.y, expose.x + expose.width - 1, expose.y + expose.height - 1},
            expose.serial);
    }
    // The answer leaves with the flush of the next XPending. An expose is
    // never the window's business: it has nothing to draw.
    return false;
}

bool X11Backend::OnReparentNotify(XEvent& xevent, DisplayEvent* event) {
    const XReparentEvent& reparent = xevent.xreparent;
    std::lock_guard lock(fWindowsLock);
    X11Placement* placement = FindPlacement(reparent.window);
    if (placement == nullptr)
        return false;
    placement->reparented = reparent.parent != fRoot;
    // Back on the root when the window manager leaves, wherever it put us.
    if (!placement->reparented)
        return RootPositionSeen(*placement, reparent.serial, reparent.x, reparent.y, false, event);
    return false;
}

bool X11Backend::OnMapNotify(XEvent& xevent, DisplayEvent* event) {
    const XMapEvent& map = xevent.xmap;
    if (map.window != map.event)
        return false;
    {
        std::lock_guard lock(fWindowsLock);
        const X11Placement* placement = FindPlacement(map.window);
        if (placement == nullptr)
            return false;
        placement->owner->MapSeen(true, map.serial);
        if (!placement->reparented)
            return false;
    }
    // Shown in a frame. A manager that places windows itself (weston's,
    // under XWayland) may say no more than this about where the window went,
    // so the server is asked; a manager maps a window once it has placed it.
    // The answer counts as of the map: requests the program sent later are
    // still answered by their own notices. Asked without the window lock,
    // which the window threads take around their own requests.
    int32 x, y;
    Window child;
    if (XTranslateCoordinates(fDisplay, map.window, fRoot, 0, 0, &x, &y, &child) == 0)
        return false;
    std::lock_guard lock(fWindowsLock);
    X11Placement* placement = FindPlacement(map.window);
    return placement != nullptr && placement->reparented &&
           RootPositionSeen(*placement, map.serial, x, y, false, event);
}

// A window manager minimises a window, or leaves it on another workspace, by
// unmapping it.
bool X11Backend::OnUnmapNotify(XEvent& xevent, DisplayEvent*) {
    const XUnmapEvent& unmap = xevent.xunmap;
    if (unmap.window != unmap.event)
        return false;
    std::lock_guard lock(fWindowsLock);
    if (X11Placement* placement = FindPlacement(unmap.window))
        placement->owner->MapSeen(false, unmap.serial);
    return false;
}

// Wholly covered, or moved off every screen.
bool X11Backend::OnVisibilityNotify(XEvent& xevent, DisplayEvent*) {
    const XVisibilityEvent& visibility = xevent.xvisibility;
    std::lock_guard lock(fWindowsLock);
    if (X11Placement* placement = FindPlacement(visibility.window))
        placement->owner->CoverSeen(visibility.state == VisibilityFullyObscured);
    return false;
}

bool X11Backend::OnScreenSaver(XEvent& xevent, DisplayEvent*) {
    const auto& saver = reinterpret_cast<const XScreenSaverNotifyEvent&>(xevent);
    fScreenBlanked.store(saver.state != ScreenSaverOff, std::memory_order_release);
    std::lock_guard lock(fWindowsLock);
    for (X11Placement* placement : fPlacements)
        placement->owner->BlankingSeen();
    return false;
}

bool X11Backend::RootPositionSeen(X11Placement& placement, unsigned long serial, int32 x, int32 y,
                                  bool byManager, DisplayEvent* event) {
    if (!placement.position.Reported(serial, x, y, byManager, Syscall::MonotonicTime()))
        return false;
    // Until the window shows, its frame is what the program set: a stored
    // position beyond the screen stays as it is until the placement rule
    // pulls it in.
    if (!placement.shown)
        return false;
    int32 originX, originY;
    ScreenOrigin(&originX, &originY);
    // Exactly, in logical pixels: a place the display chose between two of
    // them at a scale above 1 comes back as it was when saved and restored.
    const auto left = float(x - originX) / float(fScale);
    const auto top = float(y - originY) / float(fScale);
    *event = DisplayEvent();
    event->kind = DisplayEvent::kWindowMoved;
    event->window = placement.id;
    event->moves = placement.moves;
    event->frame = BRect(left, top, left + float(placement.width / fScale - 1),
                         top + float(placement.height / fScale - 1));
    return true;
}

bool X11Backend::OnKeyPress(XEvent& xevent, DisplayEvent* event) {
    char text[8];
    KeySym key = NoSymbol;
    XLookupString(&xevent.xkey, text, sizeof(text), &key, nullptr);
    const uint32 codePoint = CodePointOf(key);
    if (codePoint == 0)
        return false;
    if (!BeginWindowEvent(xevent.xkey.window, DisplayEvent::kKeyDown, event))
        return false;
    event->key = codePoint;
    return true;
}

bool X11Backend::OnButtonPress(XEvent& xevent, DisplayEvent* event) {
    const XButtonEvent& button = xevent.xbutton;
    if (button.button != Button1)
        return false;
    if (!BeginWindowEvent(button.window, DisplayEvent::kMouseDown, event))
        return false;
    event->where = BPoint(float(button.x / fScale), float(button.y / fScale));
    return true;
}

bool X11Backend::OnScreenChange(XEvent& xevent, DisplayEvent* event) {
    // Xlib's idea of the screen size changes only here.
    XRRUpdateConfiguration(&xevent);
    std::vector<X11Monitor> before;
    {
        std::lock_guard lock(fScreenLock);
        before = fMonitors;
    }
    ReadScreenFrame();
    const BRect after = ScreenFrame();
    {
        // A monitor that comes, goes or changes beside the main screen moves
        // no coordinate, but may leave a window on no monitor.
        std::lock_guard lock(fScreenLock);
        if (std::equal(before.begin(), before.end(), fMonitors.begin(), fMonitors.end(),
                       [](const X11Monitor& a, const X11Monitor& b) {
                           return a.x == b.x && a.y == b.y && a.width == b.width &&
                                  a.height == b.height;
                       }))
            return false;
    }
    *event = DisplayEvent();
    event->kind = DisplayEvent::kScreenChanged;
    event->frame = after;
    event->space = B_RGB32;
    return true;
}

} // namespace BPrivate
