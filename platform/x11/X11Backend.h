#ifndef _X11_BACKEND_H
#define _X11_BACKEND_H

#include "display/DisplayBackend.h"
#include "kernel/Waiter.h"
#include "x11/X11Monitors.h"
#include "x11/X11PositionTracker.h"
#include "x11/X11Visuals.h"

#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

class X11Window;

// The atoms the backend uses, interned once when the display opens.
struct X11Atoms {
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom utf8String;
    Atom netWmName;
    Atom netWmWindowType;
    Atom netWmWindowTypeNormal;
    Atom netWmWindowTypeUtility;
    Atom netWmWindowTypeDialog;
    Atom netWmIcon;
    Atom netWmPid;
    Atom netActiveWindow;
    Atom motifWmHints;
};

// Where the display thread keeps track of one window. The backend's window
// lock guards it; the window's own thread changes it through the backend.
struct X11Placement {
    Window window = None;
    X11Window* owner = nullptr; // answers the window's exposes
    uint64 id = 0;
    int32 width = 1;
    int32 height = 1;
    bool shown = false;
    bool reparented = false; // a window manager framed it
    X11PositionTracker position;
    uint64 moves = 0; // the moves the program asked for so far
};

// One connection to an X server for all windows. Window threads send their
// own requests (Xlib is initialised for threads); only the display thread
// reads events, blocking in poll() on the connection and a wake-up eventfd.
class X11Backend final : public DisplayBackend {
public:
    static status_t Open(const char* name, std::unique_ptr<DisplayBackend>* display,
                         std::string* error);
    ~X11Backend() override;

    status_t CreateWindow(const DisplayWindowSpec& spec,
                          std::unique_ptr<DisplayWindow>* window) override;
    BRect ScreenFrame() const override;
    BRect MonitorFrame(BRect windowFrame, BRect mainFrame) const override;
    int32 DeviceScale() const override { return fScale; }
    color_space ScreenColorSpace() const override { return B_RGB32; }
    status_t NextEvent(DisplayEvent* event) override;
    void Interrupt() override;
    void SetIcons(const DisplayIcon* icons, int32 count) override;

    // For the windows.
    ::Display* Connection() const { return fDisplay; }
    bool Lost() const { return fLost.load(std::memory_order_acquire); }
    // The screen saver is on (which DPMS turns on too when it powers the
    // screen down): nothing on the screen can be seen.
    bool ScreenBlanked() const { return fScreenBlanked.load(std::memory_order_acquire); }
    const X11Atoms& Atoms() const { return fAtoms; }
    Window Root() const { return fRoot; }
    Visual* TrueColorVisual() const { return fVisual; }
    int Depth() const { return fDepth; }
    // The chosen visual's pixel layout in memory, and whether it is that of
    // the backing store, so that pictures go as they are.
    const X11VisualChoice& VisualLayout() const { return fVisualChoice; }
    uint32 PixmanFormat() const { return fPixmanFormat; }
    bool TakesStorePixels() const { return fTakesStorePixels; }
    Colormap ColormapFor() const { return fColormap; }
    bool SharedMemory() const { return fSharedMemory; }
    const std::string& Instance() const { return fInstance; }
    const std::string& ClassName() const { return fClassName; }
    // The root position of the main screen's left-top pixel.
    void ScreenOrigin(int32* x, int32* y) const;
    // A logical screen coordinate as a root coordinate on the axis whose
    // origin is given, clamped to what X can carry.
    int32 ToRoot(float logical, int32 origin) const;

    void AddPlacement(X11Placement* placement);
    void RemovePlacement(X11Placement* placement);
    // Runs f(placement) with the window lock held.
    template <typename F>
    void WithPlacement(X11Placement* placement, F f) {
        std::lock_guard lock(fWindowsLock);
        f(*placement);
    }
    // The application's icons as _NET_WM_ICON wants them; empty when none.
    void ApplyIcons(Window window);

    // The serial of the next request, or of an earlier one when other
    // threads send theirs first.
    unsigned long NextSerial();
    // Sends what a window thread queued. Requests that waited for a reply may
    // have read events into Xlib's queue behind the display thread's back, so
    // the display thread is woken when any wait there.
    void Flush();
    // Runs one request that may fail, synchronously, and says whether the
    // server accepted it.
    template <typename F>
    bool TryRequest(F request) {
        XLockDisplay(fDisplay);
        BeginTrap();
        request();
        XSync(fDisplay, False);
        const bool ok = EndTrap();
        XUnlockDisplay(fDisplay);
        Wake();
        return ok;
    }

private:
    using Handler = bool (X11Backend::*)(XEvent& xevent, DisplayEvent* event);
    static const std::array<Handler, LASTEvent> kHandlers;
    static int OnError(::Display* display, XErrorEvent* error);
    static int OnIOError(::Display* display);
    static void OnConnectionLost(::Display* display, void* backend);

    X11Backend() = default;
    status_t Setup(std::string* error);
    status_t ChooseTrueColorVisual(std::string* error);
    void Wake();
    void WaitForWake();
    bool TakeQueuedEvent(DisplayEvent* event);
    bool Dispatch(XEvent& xevent, DisplayEvent* event);
    // Starts an event of this kind for the window; false when it is not ours.
    bool BeginWindowEvent(Window window, DisplayEvent::Kind kind, DisplayEvent* event);
    bool OnClientMessage(XEvent& xevent, DisplayEvent* event);
    bool OnConfigureNotify(XEvent& xevent, DisplayEvent* event);
    bool OnExpose(XEvent& xevent, DisplayEvent* event);
    bool OnReparentNotify(XEvent& xevent, DisplayEvent* event);
    bool OnMapNotify(XEvent& xevent, DisplayEvent* event);
    bool OnUnmapNotify(XEvent& xevent, DisplayEvent* event);
    bool OnVisibilityNotify(XEvent& xevent, DisplayEvent* event);
    bool OnScreenSaver(XEvent& xevent, DisplayEvent* event);
    bool OnKeyPress(XEvent& xevent, DisplayEvent* event);
    bool OnButtonPress(XEvent& xevent, DisplayEvent* event);
    bool OnScreenChange(XEvent& xevent, DisplayEvent* event);
    // Reports a root position of the window as a move unless it answers one
    // of the window's own requests.
    bool RootPositionSeen(X11Placement& placement, unsigned long serial, int32 x, int32 y,
                          bool byManager, DisplayEvent* event);
    X11Placement* FindPlacement(Window window); // the window lock is held
    void ReadScreenFrame();
    void BeginTrap();
    bool EndTrap();

    ::Display* fDisplay = nullptr;
    Waiter fWaiter;
    std::atomic<bool> fInterrupted{false};
    std::atomic<bool> fLost{false};
    std::atomic<bool> fScreenBlanked{false};
    bool fLossReported = false;
    X11Atoms fAtoms{};
    Window fRoot = None;
    Visual* fVisual = nullptr;
    int fDepth = 0;
    X11VisualChoice fVisualChoice;
    uint32 fPixmanFormat = 0;
    bool fTakesStorePixels = false;
    Colormap fColormap = None;
    bool fSharedMemory = false;
    int32 fScale = 1;
    int fRandrEventBase = -1;
    int fSaverEventBase = -1;
    bool fRandrMonitors = false;
    std::string fInstance;
    std::string fClassName;

    mutable std::mutex fScreenLock;
    int32 fScreenX = 0;
    int32 fScreenY = 0;
    int32 fScreenWidth = 0;
    int32 fScreenHeight = 0;
    // Every monitor, the main screen's first.
    std::vector<X11Monitor> fMonitors;

    std::mutex fWindowsLock;
    std::vector<X11Placement*> fPlacements;
    std::vector<unsigned long> fIcons; // format-32 property data is long

    // An error trap for TryRequest, used with the display locked.
    unsigned long fTrapSerial = 0;
    bool fTrapping = false;
    int fTrappedError = 0;
};

} // namespace BPrivate

#endif // _X11_BACKEND_H
