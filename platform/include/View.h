#ifndef _VIEW_H
#define _VIEW_H

#include <GraphicsDefs.h>
#include <Handler.h>
#include <Rect.h>

#include <vector>

class BWindow;

namespace BPrivate {
class ViewRegion;
class WindowAccess;
struct ViewMachine;
} // namespace BPrivate

// Resizing modes: how a view follows its parent's size. Views keep their
// frame whatever the parent does, which is all the system asks for.
enum : uint32 {
    B_FOLLOW_NONE = 0,
};

// View flags; they combine with |.
enum : uint32 {
    B_WILL_DRAW = 0x1,    // the view has a Draw of its own
    B_PULSE_NEEDED = 0x2, // the view gets Pulse() at the window's pulse rate
    B_NAVIGABLE = 0x4,    // the view takes keyboard focus
};

// A rectangle of a window in which something draws, and a node of the
// window's view tree.
//
// Coordinates. A view draws in its own coordinates, with (0, 0) at its
// top-left. Integral coordinates name pixels; a fractional one is rounded to
// the nearest integer, halves upwards (2.5 is pixel 3, -0.5 is pixel 0),
// before anything is clipped or painted. A view's frame is rounded the same
// way when it is placed in its parent. A call with a coordinate that is not a
// number paints nothing.
//
// Drawing. The calls below paint into the window's backing store at once,
// and only while the view is in a window whose lock the caller holds. They
// touch only the view's visible region: its bounds, within its parent's
// visible region, less the frames of its children; a later sibling covers an
// earlier one. A view with nothing visible returns from each call at once. Rectangles include
// both edges; a stroke is one pixel wide and paints each pixel once. The
// pixels that changed are sent to the display after the current message or
// pulse; nothing needs to be flushed or invalidated.
class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // Rebuilds a view from its archive: frame, name, resizing mode, flags,
    // colours and, for a deep archive, the children. A missing or broken
    // field keeps the value a new view has.
    explicit BView(BMessage* archive);
    virtual ~BView();

    virtual status_t Archive(BMessage* into, bool deep = true) const;
    static BArchivable* Instantiate(BMessage* archive);

    virtual void AttachedToWindow();
    virtual void DetachedFromWindow();
    // The area to update, in this view's coordinates; the base does nothing.
    virtual void Draw(BRect updateRect);
    virtual void Pulse();
    // A key pressed while this view has the focus: the key's UTF-8 bytes.
    virtual void KeyDown(const char* bytes, int32 numBytes);
    // A click in this view, in its coordinates.
    virtual void MouseDown(BPoint where);

    // The child is placed by its frame in this view's coordinates and
    // belongs to this view from now on.
    void AddChild(BView* child, BView* before = nullptr);
    // Gives the child back to the caller; false if it is not a child.
    bool RemoveChild(BView* child);
    int32 CountChildren() const { return int32(fChildren.size()); }
    BView* ChildAt(int32 index) const;
    BView* Parent() const { return fParent; }
    BWindow* Window() const { return fWindow; }

    BRect Bounds() const;
    BRect Frame() const { return fFrame; }
    uint32 ResizingMode() const { return fResizingMode; }
    uint32 Flags() const { return fFlags; }

    // Makes this view the window's focus, which receives KeyDown.
    void MakeFocus(bool focus = true);
    bool IsFocus() const;

    // The colour the view's area is cleared to before Draw; white at first.
    void SetViewColor(rgb_color color) { fViewColor = color; }
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor({r, g, b, a}); }
    rgb_color ViewColor() const { return fViewColor; }
    // The high colour paints the fills, strokes and strings that follow;
    // black at first.
    void SetHighColor(rgb_color color) { fHighColor = color; }
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor({r, g, b, a}); }
    rgb_color HighColor() const { return fHighColor; }
    // The low colour: clear pattern bits, and what text edges blend into;
    // white at first.
    void SetLowColor(rgb_color color) { fLowColor = color; }
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor({r, g, b, a}); }
    rgb_color LowColor() const { return fLowColor; }

    void FillRect(BRect rect, ::pattern p = B_SOLID_HIGH);
    void StrokeRect(BRect rect, ::pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint start, BPoint end, ::pattern p = B_SOLID_HIGH);
    // UTF-8 text in the high colour, from the default plain font, with the
    // point at the left end of the baseline; letters stand on the baseline
    // row (the bottom row of an "H" is point.y). A fully covered pixel takes
    // exactly the high colour; edge pixels blend the high into the low colour.
    // Once the font has its glyphs cached, drawing allocates nothing.
    void DrawString(const char* text, BPoint point);
    // The text's advance in pixels with the default plain font.
    float StringWidth(const char* text) const;

private:
    friend class BWindow;
    friend class BPrivate::WindowAccess;

    void AttachTo(BWindow* window);
    void DetachFromWindow();
    void UpdateClip();
    void UpdateRegions(const BPrivate::ViewRegion& reach);
    void DrawTree();
    void PulseTree();
    BView* ViewAt(int32 x, int32 y);
    bool ToStore(BRect rect, int32* left, int32* top, int32* right, int32* bottom) const;
    // The machine this view watches: its own archive's host, else its
    // parent's; NULL for the one the process watches.
    const BPrivate::ViewMachine* WatchedMachine() const;

    BRect fFrame;
    uint32 fResizingMode;
    uint32 fFlags;
    rgb_color fViewColor = {255, 255, 255, 255};
    rgb_color fHighColor = {0, 0, 0, 255};
    rgb_color fLowColor = {255, 255, 255, 255};
    BView* fParent = nullptr;
    BWindow* fWindow = nullptr;
    std::vector<BView*> fChildren;
    // Where this view's (0, 0) lies in the window's store, and what of the
    // store it may paint: kept while the view is in a window, made anew when
    // the window's views or their frames change, empty otherwise.
    int32 fOriginX = 0;
    int32 fOriginY = 0;
    BPrivate::ViewRegion* fVisible;
    // Only a view whose archive named a host has one.
    BPrivate::ViewMachine* fMachine = nullptr;
};

#endif // _VIEW_H
