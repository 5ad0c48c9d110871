#include <testing/DrawingRecorder.h>

#include <Window.h>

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
    if (fCalls.empty())
        return;
    const BackingStore& store = WindowAccess::State(fWindow).canvas.Store();
    std::vector<PaintedPixel>& pixels = fCalls.back().pixels;
    for (int32 y = area.top; y <= area.bottom; y++) {
        for (int32 x = area.left; x <= area.right; x++)
            pixels.push_back({x, y, BackingStore::Unpack(store.PixelAt(x, y))});
    }
}

} // namespace BPrivate::Testing
