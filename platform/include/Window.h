#ifndef _WINDOW_H
#define _WINDOW_H

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>

#include <string>

class BView;

namespace BPrivate {
class WindowAccess;
struct WindowState;
} // namespace BPrivate

// A window on the display: a content area with a tree of views that draw
// into its backing store, and a thread of its own once shown. Every hook runs
// in that thread with the window locked; after each message or pulse the
// window sends the display the pixels that changed, and nothing when none did.
//
// The frame is the content area in screen coordinates, kept here as floats
// whatever the display can show: MoveTo(1000000, 0) is remembered as given.
class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    virtual ~BWindow();

    // B_OK once the backing store and the native window exist.
    status_t InitCheck() const;

    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    virtual bool QuitRequested();
    // Hides the window, ends its thread and deletes it.
    virtual void Quit();
    // The main screen changed: its new frame and colour space.
    virtual void ScreenChanged(BRect screenFrame, color_space space);

    // Views are placed by their frames in window coordinates.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    // The view with the keyboard focus, or null.
    BView* CurrentFocus() const { return fFocus; }

    BRect Frame() const { return fFrame; }
    BRect Bounds() const;
    void MoveTo(BPoint leftTop);
    void MoveTo(float left, float top) { MoveTo(BPoint(left, top)); }
    void MoveBy(float dx, float dy) { MoveTo(fFrame.left + dx, fFrame.top + dy); }
    // The content area becomes width + 1 by height + 1 pixels, within the
    // size limits. The backing store is dropped and a new one allocated; if
    // that fails (a size too large, or no memory) nothing changes and the
    // failure is returned.
    status_t ResizeTo(float width, float height);
    void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
    void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;

    // The first Show draws every view and starts the window's thread.
    void Show();
    void Hide();
    bool IsHidden() const { return fHidden; }
    // Brings the shown window to the front and gives it the focus.
    void Activate(bool active = true);

    // Every view with B_PULSE_NEEDED gets one Pulse() per period, in
    // microseconds, on a steady cadence; 0 stops the pulse.
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const { return fPulseRate; }

    const char* Title() const { return fTitle.c_str(); }
    void SetTitle(const char* title);
    window_look Look() const { return fLook; }
    window_feel Feel() const { return fFeel; }
    uint32 Flags() const { return fFlags; }
    uint32 Workspaces() const { return fWorkspaces; }

protected:
    virtual void TimerFired();
    virtual void MessagesDispatched();

private:
    friend class BView;
    friend class BPrivate::WindowAccess;

    void Redraw();
    void PulseViews();
    void Present();
    // False when the window quit while handling them.
    bool HandleDisplayEvents();
    void ApplyFrameToRoot();

    BPrivate::WindowState* fState;
    BView* fRoot;
    BView* fFocus = nullptr;
    BRect fFrame;
    std::string fTitle;
    window_look fLook;
    window_feel fFeel;
    uint32 fFlags;
    uint32 fWorkspaces;
    float fMinWidth = 0;
    float fMaxWidth = 32767;
    float fMinHeight = 0;
    float fMaxHeight = 32767;
    bigtime_t fPulseRate = 0;
    bool fHidden = true;
    bool fShown = false;
};

#endif // _WINDOW_H
