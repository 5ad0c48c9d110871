#ifndef _TESTING_OFFSCREEN_BACKEND_H
#define _TESTING_OFFSCREEN_BACKEND_H

#include "display/DisplayBackend.h"
#include "interface/BackingStore.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace BPrivate {

class OffscreenWindow;

struct DisplaySizeLimits {
    int32 minWidth = 0;
    int32 maxWidth = 0;
    int32 minHeight = 0;
    int32 maxHeight = 0;
};

struct PresentLog {
    int32 presents = 0; // Present calls
    int64 rects = 0;    // rectangles over all calls
    int64 pixels = 0;   // pixels over all calls
};

// A virtual screen of a chosen size in device pixels and a chosen device
// scale, with no display server. Each window keeps
// a copy of what was presented, and a log of the presented rectangles, so a
// test can tell what a display would have been sent. Events come only from
// Inject.
class OffscreenBackend : public DisplayBackend {
public:
    OffscreenBackend(int32 width, int32 height, int32 scale = 1);
    ~OffscreenBackend() override;

    status_t CreateWindow(const DisplayWindowSpec& spec,
                          std::unique_ptr<DisplayWindow>* window) override;
    BRect ScreenFrame() const override;
    int32 DeviceScale() const override { return fScale; }
    color_space ScreenColorSpace() const override { return B_RGB32; }
    status_t NextEvent(DisplayEvent* event) override;
    void Interrupt() override;

    // Queues an event for NextEvent, as a display server would send it.
    void Inject(const DisplayEvent& event);
    // In device pixels.
    void SetScreenSize(int32 width, int32 height);

private:
    mutable std::mutex fLock;
    std::condition_variable fEventsChanged;
    std::deque<DisplayEvent> fEvents;
    bool fInterrupted = false;
    int32 fScreenWidth;
    int32 fScreenHeight;
    const int32 fScale;
};

class OffscreenWindow : public DisplayWindow {
public:
    explicit OffscreenWindow(const DisplayWindowSpec& spec);

    void SetTitle(const char* title) override { fTitle = title != nullptr ? title : ""; }
    void MoveTo(BPoint leftTop) override { fLeftTop = leftTop; }
    void ResizeTo(int32 width, int32 height) override;
    void SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight, int32 maxHeight) override;
    void SetVisible(bool visible) override { fVisible = visible; }
    void Present(const BackingStore& store, const PixelRect* rects, int32 count) override;

    const std::string& Title() const { return fTitle; }
    BPoint LeftTop() const { return fLeftTop; }
    bool Visible() const { return fVisible; }
    const DisplaySizeLimits& SizeLimits() const { return fSizeLimits; }
    // What the screen shows of this window: the pixels presented so far.
    const BackingStore& Screen() const { return fScreen; }
    // Presented so far, counted without allocating so that a test may count
    // allocations around a present.
    const PresentLog& Log() const { return fLog; }
    void ClearLog() { fLog = PresentLog(); }

private:
    std::string fTitle;
    BPoint fLeftTop;
    bool fVisible = false;
    DisplaySizeLimits fSizeLimits;
    BackingStore fScreen;
    PresentLog fLog;
};

} // namespace BPrivate

#endif // _TESTING_OFFSCREEN_BACKEND_H
