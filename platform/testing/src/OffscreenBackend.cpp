/*
 * Keeps a whole display in memory: events go from Inject through a queue to NextEvent, and each
 * window presents into a BackingStore of its own that can be read back. fLock guards the screen
 * size, the queue and the interrupt flag, while the windows' stores and logs lie outside it.
 */
#include <testing/OffscreenBackend.h>

#include "display/DeviceScale.h"

#include <algorithm>
#include <cstring>

namespace BPrivate {

// A scale below 1, such as 0, becomes 1, and one above kMaxDeviceScale becomes that maximum.
OffscreenBackend::OffscreenBackend(int32 width, int32 height, int32 scale)
    : fScreenWidth(width), fScreenHeight(height),
      fScale(std::clamp(scale, int32(1), kMaxDeviceScale)) {}

OffscreenBackend::~OffscreenBackend() = default;

status_t OffscreenBackend::CreateWindow(const DisplayWindowSpec& spec,
                                        std::unique_ptr<DisplayWindow>* window) {
    auto created = std::make_unique<OffscreenWindow>(spec);
    // The constructor cannot return a status, so a store of width 0 is the sign that it got no
    // pixels; *window is then left untouched.
    if (created->Screen().Width() == 0)
        return B_BAD_VALUE;
    *window = std::move(created);
    return B_OK;
}

BRect OffscreenBackend::ScreenFrame() const {
    std::lock_guard lock(fLock);
    return LogicalScreenFrame(fScreenWidth, fScreenHeight, fScale);
}

status_t OffscreenBackend::NextEvent(DisplayEvent* event) {
    std::unique_lock lock(fLock);
    fEventsChanged.wait(lock, [this] { return fInterrupted || !fEvents.empty(); });
    // Tested before the queue is read, so an interrupt wins even when events are waiting, and
    // those stay queued.
    if (fInterrupted)
        return B_INTERRUPTED;
    *event = fEvents.front();
    fEvents.pop_front();
    return B_OK;
}

void OffscreenBackend::Interrupt() {
    {
        std::lock_guard lock(fLock);
        fInterrupted = true;
    }
    fEventsChanged.notify_all();
}

void OffscreenBackend::Inject(const DisplayEvent& event) {
    {
        std::lock_guard lock(fLock);
        fEvents.push_back(event);
    }
    fEventsChanged.notify_all();
}

void OffscreenBackend::SetScreenSize(int32 width, int32 height) {
    std::lock_guard lock(fLock);
    fScreenWidth = width;
    fScreenHeight = height;
}

OffscreenWindow::OffscreenWindow(const DisplayWindowSpec& spec)
    : fTitle(spec.title != nullptr ? spec.title : ""), fLeftTop(spec.frame.LeftTop()) {
    BackingStore::Allocate(spec.width, spec.height, &fScreen);
}

void OffscreenWindow::ResizeTo(int32 width, int32 height) {
    BackingStore::Allocate(width, height, &fScreen);
}

void OffscreenWindow::SetSizeLimits(int32 minWidth, int32 maxWidth, int32 minHeight,
                                    int32 maxHeight) {
    fSizeLimits = {minWidth, maxWidth, minHeight, maxHeight};
}

void OffscreenWindow::Present(const BackingStore& store, const PixelRect* rects, int32 count) {
    fLog.presents++;
    for (int32 i = 0; i < count; i++) {
        // Clipped to both stores because the copy uses the same coordinates in each. The log still
        // counts the rectangle whole, even when none of it is copied.
        const PixelRect r = rects[i] & fScreen.Bounds() & store.Bounds();
        fLog.rects++;
        fLog.pixels += rects[i].Area();
        if (!r.IsValid())
            continue;
        for (int32 y = r.top; y <= r.bottom; y++)
            std::memcpy(fScreen.Row(y) + r.left, store.Row(y) + r.left,
                        size_t(r.Width()) * sizeof(uint32));
    }
}

} // namespace BPrivate
