#ifndef _TESTING_DRAWING_RECORDER_H
#define _TESTING_DRAWING_RECORDER_H

#include <GraphicsDefs.h>

#include "interface/CanvasObserver.h"

#include <vector>

class BView;
class BWindow;

namespace BPrivate::Testing {

using DrawOp = DrawCall;

struct PaintedPixel {
    int32 x;
    int32 y;
    rgb_color color;
    bool operator==(const PaintedPixel&) const = default;
};

struct DrawingCall {
    DrawOp op;
    const BView* view;
    // Every pixel the call wrote, in logical window coordinates, whether or
    // not it already had that colour; at a device scale above 1 the colour of
    // a pixel whose block is not of one colour (text) is kUnevenBlock.
    std::vector<PaintedPixel> pixels;
};

// Records every drawing call made into one window while it exists. Make and
// destroy it with the window locked or idle.
class DrawingRecorder : private CanvasObserver {
public:
    explicit DrawingRecorder(BWindow* window);
    ~DrawingRecorder();
    DrawingRecorder(const DrawingRecorder&) = delete;
    DrawingRecorder& operator=(const DrawingRecorder&) = delete;

    const std::vector<DrawingCall>& Calls() const { return fCalls; }
    void Clear() { fCalls.clear(); }

private:
    void CallStarted(DrawCall call, const BView* view) override;
    void Painted(const PixelRect& area) override;

    BWindow* fWindow;
    std::vector<DrawingCall> fCalls;
};

} // namespace BPrivate::Testing

#endif // _TESTING_DRAWING_RECORDER_H
