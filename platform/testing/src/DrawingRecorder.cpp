/*
 * Collects a window's drawing as its canvas reports it: each started call opens a record, and
 * areas painted after it append their pixels there, with the colours the backing store holds at
 * that moment.
 */
#include <testing/DrawingRecorder.h>

#include <Window.h>

#include "StorePixels.h"
#include "interface/WindowState.h"

namespace BPrivate::Testing {

DrawingRecorder::DrawingRecorder(BWindow* window) : fWindow(window) {
    fWindow->Lock();
    WindowAccess::State(fWindow).canvas.SetObserver(this);
    fWindow->Unlock();
}

DrawingRecorder::~DrawingRecorder() {
    fWindow->Lock();
    WindowAccess::State(fWindow).canvas.SetObserver(nullptr);
    fWindow->Unlock();
}

void DrawingRecorder::CallStarted(DrawCall call, const BView* view) {
    fCalls.push_back({call, view, {}});
}

void DrawingRecorder::Painted(const PixelRect& area) {
    // After Clear in the middle of a call no record is left to take the pixels, so they are
    // dropped.
    if (fCalls.empty())
        return;
    const Canvas& canvas = WindowAccess::State(fWindow).canvas;
    const BackingStore& store = canvas.Store();
    const int32 scale = canvas.Scale();
    std::vector<PaintedPixel>& pixels = fCalls.back().pixels;
    // Both edges are inclusive: left 2 to right 4 gives three columns. Areas that overlap within
    // one call list the shared pixels again.
    for (int32 y = area.top; y <= area.bottom; y++) {
        for (int32 x = area.left; x <= area.right; x++)
            pixels.push_back({x, y, LogicalPixel(store, scale, x, y)});
    }
}

} // namespace BPrivate::Testing
