/*
 * Ties a tree of views to a backing store and to a window on the display. Messages drive it:
 * DispatchMessage draws through fRoot into the canvas, and Present later hands the changed
 * rectangles to the display. Display events take the other way, from an inbox filled under its own
 * lock to HandleDisplayEvents, which turns them into hooks of the window and its views. The
 * logical size in fFrame, the store's size in device pixels and the views' clips have to change
 * together, which ResizeTo sees to. Creating the display window can fail, so fState->display is
 * tested before each use.
 */
#include <Window.h>

#include <Message.h>
#include <View.h>
#include <WatchedMachine.h>

#include "app/WindowRegistry.h"
#include "interface/WindowState.h"
#include "kernel/StartupMemory.h"
#include "remote/ViewMachine.h"

#include <algorithm>
#include <cmath>

using BPrivate::DisplayEvent;
using BPrivate::WindowState;

namespace {

// Whole pixels of a width or height given as right - left, both edges
// included; 0 when it is not a size at all.
int32 PixelExtent(float extent) {
    // Written as a negated comparison so that NaN, for which every comparison is false, is turned
    // away along with negative extents. The upper bound also keeps the conversion to int32 in
    // range.
    if (!(extent >= 0) || extent > float(BPrivate::BackingStore::kMaxSide))
        return 0;
    // Both edges count, hence the added one: an extent of 99 is 100 pixels, and 99.5 rounds up to
    // give 101.
    return int32(std::floor(extent + 0.5f)) + 1;
}

// The same in device pixels, for the store and the display.
int32 DeviceExtent(const WindowState& state, float extent) {
    // Rounds to whole logical pixels before scaling, so the result is always a multiple of the
    // scale: an extent of 99 at scale 2 gives 200, not 199.
    return PixelExtent(extent) * state.canvas.Scale();
}

// Writes the code point as UTF-8 with a terminating NUL; returns the number
// of bytes before the NUL, 0 for a value that is no code point.
int32 EncodeUtf8(uint32 c, char* out) {
    // The caller's buffer needs five bytes, four for the longest sequence and one for the NUL. A
    // rejected value leaves it unwritten. For example 0xe9 takes the two-byte branch and becomes
    // 0xc3 0xa9.
    int32 length = 0;
    if (c < 0x80) {
        out[length++] = char(c);
    } else if (c < 0x800) {
        out[length++] = char(0xc0 | c >> 6);
        out[length++] = char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        // Surrogates are halves of UTF-16 pairs and have no UTF-8 form of their own.
        if (c >= 0xd800 && c < 0xe000)
            return 0;
        out[length++] = char(0xe0 | c >> 12);
        out[length++] = char(0x80 | ((c >> 6) & 0x3f));
        out[length++] = char(0x80 | (c & 0x3f));
    } else if (c < 0x110000) {
        out[length++] = char(0xf0 | c >> 18);
        out[length++] = char(0x80 | ((c >> 12) & 0x3f));
        out[length++] = char(0x80 | ((c >> 6) & 0x3f));
        out[length++] = char(0x80 | (c & 0x3f));
    } else {
        return 0;
    }
    out[length] = 0;
    return length;
}

// A program that watches another machine says which in every window's
// title: "BP6 CPU Monitor (nas:9100)".
std::string ShownTitle(const std::string& title) {
    const char* machine = watched_machine_key();
    return machine != nullptr ? title + " (" + machine + ")" : title;
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title), fState(new WindowState), fRoot(nullptr), fFrame(frame),
      fTitle(title != nullptr ? title : ""), fLook(look), fFeel(feel), fFlags(flags),
      fWorkspaces(workspace) {
    // Registration comes first because the registry supplies the serial. The display window is
    // created under that number, and DeliverDisplayEvent matches events to windows by it.
    BPrivate::RegisterWindow(this);
    BPrivate::ForEachWindow([this](BLooper* window, uint64 serial) {
        if (window == this)
            fState->serial = serial;
    });

    // The scale has to be in place before the store is allocated, since DeviceExtent multiplies by
    // it.
    fState->canvas.SetScale(BPrivate::Display().DeviceScale());
    fState->initStatus = BPrivate::BackingStore::Allocate(DeviceExtent(*fState, frame.Width()),
                                                          DeviceExtent(*fState, frame.Height()),
                                                          &fState->canvas.Store());
    if (fState->initStatus == B_OK) {
        BPrivate::DisplayWindowSpec spec;
        spec.id = fState->serial;
        spec.frame = frame;
        spec.width = fState->canvas.Store().Width();
        spec.height = fState->canvas.Store().Height();
        // A named local, so that the characters spec.title points to outlive the CreateWindow
        // call.
        const std::string shown = ShownTitle(fTitle);
        spec.title = shown.c_str();
        spec.look = look;
        spec.feel = feel;
        spec.flags = flags;
        fState->initStatus = BPrivate::Display().CreateWindow(spec, &fState->display);
    }
    // The root is made even when the store or the display window failed, because the child methods
    // and the destructor use it without a test. It is assigned before it is attached, since
    // attaching computes the clip from the window's root.
    fRoot = new BView(Bounds(), "root", B_FOLLOW_NONE, 0);
    fRoot->AttachTo(this);
}

BWindow::~BWindow() {
    // No display event can reach the window from here on.
    BPrivate::WithdrawWindow(this);
    // Detaching needs fState, whose canvas and focus bookkeeping belong to a live window. Once
    // detached, the views have no window, so UpdateClip returns at once for each child removed
    // while the tree is deleted.
    fRoot->DetachFromWindow();
    delete fRoot;
    delete fState;
    // Only now is the window gone for those who wait for it: its views, and
    // the code they run, are finished with.
    BPrivate::UnregisterWindow(this);
}

status_t BWindow::InitCheck() const {
    return fState->initStatus;
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    switch (message->what) {
    // The picture is drawn and presented before the window becomes visible, so it does not appear
    // empty. A Hide or Quit that came before this message has set fHidden, and the window then
    // stays off the screen.
    case BPrivate::kMsgFirstShow:
        Redraw();
        Present();
        if (fState->display && !fHidden)
            fState->display->SetVisible(true);
        // Start-up is over once a window shows.
        BPrivate::ReleaseStartupMemory();
        return;
    // Only paints the store; the changes go out when MessagesDispatched presents them.
    case BPrivate::kMsgRedraw:
        Redraw();
        return;
    // The result can be ignored because nothing here touches the window after a quit.
    case BPrivate::kMsgDisplayEvents:
        HandleDisplayEvents();
        return;
    case BPrivate::kActivateWindow:
        Activate();
        return;
    default: {
        // A view's hook serves the machine it watches.
        const BView* view = dynamic_cast<const BView*>(handler);
        const BPrivate::MachineScope scope(view != nullptr ? view->WatchedMachine() : nullptr);
        BLooper::DispatchMessage(message, handler);
    }
    }
}

bool BWindow::QuitRequested() {
    return true;
}

void BWindow::Quit() {
    // The display is called under the lock, as always; BLooper::Quit then
    // deals with the lock the caller holds.
    Lock();
    if (fState->display)
        fState->display->SetVisible(false);
    // Keeps a first-show message that is still waiting from making the window visible again.
    fHidden = true;
    Unlock();
    BLooper::Quit();
}

void BWindow::ScreenChanged(BRect, color_space) {}

void BWindow::Activate(bool active) {
    if (active && fState->display && !fHidden)
        fState->display->Activate();
}

void BWindow::AddChild(BView* child, BView* before) {
    // Children hang under the hidden root view, so the window's child count and indexes leave the
    // root itself out.
    fRoot->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child) {
    return fRoot->RemoveChild(child);
}

int32 BWindow::CountChildren() const {
    return fRoot->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const {
    return fRoot->ChildAt(index);
}

BRect BWindow::Bounds() const {
    return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint leftTop) {
    fFrame.OffsetTo(leftTop);
    if (fState->display) {
        // Counts the moves the program asked for. A position report is accepted only if it carries
        // the current count: once this goes from 3 to 4, a report with 3 is out of date and cannot
        // undo the move.
        fState->moves++;
        fState->display->MoveTo(leftTop);
    }
}

status_t BWindow::ResizeTo(float width, float height) {
    // std::clamp would not bring NaN into range, so it is refused first.
    if (std::isnan(width) || std::isnan(height))
        return B_BAD_VALUE;
    width = std::clamp(width, fMinWidth, fMaxWidth);
    height = std::clamp(height, fMinHeight, fMaxHeight);
    // The new store is allocated on the side. If that fails, the old store, the frame and the
    // display are all still as they were.
    BPrivate::BackingStore store;
    const int32 pixelWidth = DeviceExtent(*fState, width);
    const int32 pixelHeight = DeviceExtent(*fState, height);
    const status_t status = BPrivate::BackingStore::Allocate(pixelWidth, pixelHeight, &store);
    if (status != B_OK)
        return status;
    fState->canvas.Store() = std::move(store);
    // What was dirty lies in the old store; all of the new one is drawn anew.
    fState->canvas.Dirty().Clear();
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    // Must follow both the store and the frame: UpdateClip takes the visible area from the
    // canvas's bounds, and the root takes its size from fFrame.
    ApplyFrameToRoot();
    if (fState->display)
        fState->display->ResizeTo(pixelWidth, pixelHeight);
    // A window not shown yet needs no message, as its first show draws everything.
    if (fShown)
        PostMessage(BPrivate::kMsgRedraw);
    return B_OK;
}

void BWindow::ApplyFrameToRoot() {
    fRoot->fFrame = Bounds();
    fRoot->UpdateClip();
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
    if (std::isnan(minWidth) || std::isnan(maxWidth) || std::isnan(minHeight) ||
        std::isnan(maxHeight) || minWidth > maxWidth || minHeight > maxHeight)
        return;
    // Negative limits rise to 0, and each maximum is kept at or above its minimum, which
    // std::clamp requires. Limits of -10 and -5 both end up as 0.
    fMinWidth = std::max(minWidth, 0.0f);
    fMaxWidth = std::max(maxWidth, fMinWidth);
    fMinHeight = std::max(minHeight, 0.0f);
    fMaxHeight = std::max(maxHeight, fMinHeight);
    if (fState->display)
        fState->display->SetSizeLimits(
            DeviceExtent(*fState, fMinWidth), DeviceExtent(*fState, fMaxWidth),
            DeviceExtent(*fState, fMinHeight), DeviceExtent(*fState, fMaxHeight));
    // The present size may lie outside the new limits; a new store is made only if it does.
    const float width = std::clamp(fFrame.Width(), fMinWidth, fMaxWidth);
    const float height = std::clamp(fFrame.Height(), fMinHeight, fMaxHeight);
    if (width != fFrame.Width() || height != fFrame.Height())
        ResizeTo(width, height);
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
                            float* maxHeight) const {
    if (minWidth != nullptr)
        *minWidth = fMinWidth;
    if (maxWidth != nullptr)
        *maxWidth = fMaxWidth;
    if (minHeight != nullptr)
        *minHeight = fMinHeight;
    if (maxHeight != nullptr)
        *maxHeight = fMaxHeight;
}

void BWindow::Show() {
    Lock();
    fHidden = false;
    // The first call starts the looper, with the drawing message already queued. Later calls only
    // make the existing display window visible.
    if (!fShown) {
        // The first drawing runs in the window's own thread, like every hook.
        fShown = true;
        PostMessage(BPrivate::kMsgFirstShow);
        Run();
    } else if (fState->display) {
        fState->display->SetVisible(true);
    }
    Unlock();
}

void BWindow::Hide() {
    Lock();
    fHidden = true;
    if (fState->display)
        fState->display->SetVisible(false);
    Unlock();
}

void BWindow::SetPulseRate(bigtime_t rate) {
    fPulseRate = rate > 0 ? rate : 0;
    SetTimerPeriod(fPulseRate);
}

void BWindow::SetTitle(const char* title) {
    // fTitle holds the bare title; the machine's name is added only to what the display shows, so
    // it cannot pile up over repeated calls.
    fTitle = title != nullptr ? title : "";
    SetName(fTitle.c_str());
    if (fState->display)
        fState->display->SetTitle(ShownTitle(fTitle).c_str());
}

void BWindow::TimerFired() {
    // Reaches every view in the tree, but only those with B_PULSE_NEEDED have their Pulse hook
    // called.
    PulseViews();
}

void BWindow::MessagesDispatched() {
    Present();
}

void BWindow::Redraw() {
    fRoot->DrawTree();
}

void BWindow::PulseViews() {
    fRoot->PulseTree();
}

void BWindow::Present() {
    // Has to run before the dirty region is read, as it may shrink the region to nothing, in which
    // case the display is not called.
    fState->canvas.SettleChanges();
    BPrivate::DirtyRegion& dirty = fState->canvas.Dirty();
    if (dirty.IsEmpty())
        return;
    if (fState->display)
        fState->display->Present(fState->canvas.Store(), dirty.Rects(), dirty.CountRects());
    // Also done without a display, so that changes already settled do not collect.
    dirty.Clear();
}

bool BWindow::HandleDisplayEvents() {
    // The events are copied out so that the hooks below run without the inbox lock, which
    // PostDisplayEvent needs. Setting the count to 0 under the lock matters too: the next event
    // posted finds an empty inbox and sends a new wake-up message.
    DisplayEvent events[WindowState::kInboxSize];
    int32 count;
    {
        std::lock_guard lock(fState->inboxLock);
        count = fState->inboxCount;
        std::copy_n(fState->inbox, count, events);
        fState->inboxCount = 0;
    }
    for (int32 i = 0; i < count; i++) {
        const DisplayEvent& event = events[i];
        switch (event.kind) {
        case DisplayEvent::kCloseRequested:
            if (QuitRequested()) {
                Quit();
                // The events left in this batch are dropped, since the window may no longer be
                // used after Quit.
                return false;
            }
            break;
        case DisplayEvent::kScreenChanged:
            // The window hears of the monitor it is on.
            ScreenChanged(BPrivate::Display().MonitorFrame(fFrame, event.frame), event.space);
            break;
        case DisplayEvent::kWindowMoved:
            if (event.moves == fState->moves)
                fFrame.OffsetTo(event.frame.LeftTop());
            break;
        case DisplayEvent::kKeyDown:
            if (fFocus != nullptr) {
                char bytes[5];
                const int32 length = EncodeUtf8(event.key, bytes);
                const BPrivate::MachineScope scope(fFocus->WatchedMachine());
                if (length > 0)
                    fFocus->KeyDown(bytes, length);
            }
            break;
        case DisplayEvent::kMouseDown:
            // The position is in logical store coordinates, like the visible regions ViewAt
            // searches. The hook gets it relative to the view: a press at (50, 30) in a view whose
            // origin is (40, 20) arrives as (10, 10).
            if (BView* view = fRoot->ViewAt(int32(event.where.x), int32(event.where.y))) {
                const BPrivate::MachineScope scope(view->WatchedMachine());
                view->MouseDown(BPoint(event.where.x - float(view->fOriginX),
                                       event.where.y - float(view->fOriginY)));
            }
            break;
        case DisplayEvent::kNone:
        case DisplayEvent::kDisplayLost: // the application's to handle, as a quit
            break;
        }
    }
    return true;
}
