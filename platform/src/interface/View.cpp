#include <View.h>

#include <Message.h>
#include <Window.h>

#include "interface/ViewRegion.h"
#include "interface/WindowState.h"
#include "remote/ViewMachine.h"
#include "text/Font.h"

#include <algorithm>
#include <cmath>

using BPrivate::Canvas;
using BPrivate::DrawCall;
using BPrivate::Ink;
using BPrivate::MachineScope;
using BPrivate::PixelRect;
using BPrivate::ViewRegion;
using BPrivate::WindowAccess;

namespace {

// Far beyond any store, and small enough that adding a view's origin cannot
// overflow.
constexpr float kCoordinateLimit = 1 << 28;

bool IsNumber(float v) {
    return !std::isnan(v);
}

int32 RoundCoordinate(float v) {
    return int32(std::floor(std::clamp(v, -kCoordinateLimit, kCoordinateLimit) + 0.5f));
}

Ink MakeInk(rgb_color high, rgb_color low, const pattern& p) {
    return {BPrivate::BackingStore::Pack(high), BPrivate::BackingStore::Pack(low), p};
}

// True when the view may draw now; tells the canvas that a call begins.
bool StartCall(BView* view, DrawCall call) {
    if (view->Window() == nullptr)
        return false;
    WindowAccess::State(view->Window()).canvas.StartCall(call, view);
    return true;
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fFrame(frame), fResizingMode(resizingMode), fFlags(flags),
      fVisible(new ViewRegion) {}

namespace {

// Colours are kept as one int32 each, red in the top byte.
int32 PackColor(rgb_color c) {
    return int32(uint32(c.red) << 24 | uint32(c.green) << 16 | uint32(c.blue) << 8 | c.alpha);
}

void FindColor(const BMessage* archive, const char* name, rgb_color* color) {
    int32 packed;
    if (archive->FindInt32(name, &packed) == B_OK) {
        const uint32 u = uint32(packed);
        *color = {uint8(u >> 24), uint8(u >> 16), uint8(u >> 8), uint8(u)};
    }
}

bool IsNumberRect(BRect r) {
    return IsNumber(r.left) && IsNumber(r.top) && IsNumber(r.right) && IsNumber(r.bottom);
}

} // namespace

BView::BView(BMessage* archive)
    : BHandler(archive), fFrame(0, 0, 0, 0), fResizingMode(B_FOLLOW_NONE), fFlags(0),
      fVisible(new ViewRegion) {
    if (archive == nullptr)
        return;
    const char* name;
    if (archive->FindString("_name", &name) == B_OK)
        SetName(name);
    BRect frame;
    if (archive->FindRect("_frame", &frame) == B_OK && IsNumberRect(frame))
        fFrame = frame;
    int32 value;
    if (archive->FindInt32("_resize_mode", &value) == B_OK)
        fResizingMode = uint32(value);
    if (archive->FindInt32("_flags", &value) == B_OK)
        fFlags = uint32(value);
    FindColor(archive, "_view_color", &fViewColor);
    FindColor(archive, "_high_color", &fHighColor);
    FindColor(archive, "_low_color", &fLowColor);
    // The rest of the construction, the class's own part too, serves the
    // machine the archive names, and so do the children made from it.
    fMachine = BPrivate::ArchivedMachine(archive);
    BPrivate::MarkThreadMachine(fMachine);

    BMessage childArchive;
    for (int32 i = 0; archive->FindMessage("_views", i, &childArchive) == B_OK; i++) {
        BArchivable* object = instantiate_object(&childArchive);
        if (BView* child = dynamic_cast<BView*>(object))
            AddChild(child);
        else
            delete object;
    }
}

BArchivable* BView::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BView"))
        return nullptr;
    return new BView(archive);
}

status_t BView::Archive(BMessage* into, bool deep) const {
    status_t status = BHandler::Archive(into, deep);
    if (status != B_OK)
        return status;
    if (Name() != nullptr)
        status = into->AddString("_name", Name());
    if (status == B_OK)
        status = into->AddRect("_frame", fFrame);
    if (status == B_OK)
        status = into->AddInt32("_resize_mode", int32(fResizingMode));
    if (status == B_OK)
        status = into->AddInt32("_flags", int32(fFlags));
    if (status == B_OK)
        status = into->AddInt32("_view_color", PackColor(fViewColor));
    if (status == B_OK)
        status = into->AddInt32("_high_color", PackColor(fHighColor));
    if (status == B_OK)
        status = into->AddInt32("_low_color", PackColor(fLowColor));
    if (status == B_OK && fMachine != nullptr)
        status = into->AddString(BPrivate::kHostField, fMachine->field.c_str());
    for (size_t i = 0; deep && status == B_OK && i < fChildren.size(); i++) {
        BMessage childArchive;
        // A child that cannot be archived is left out, as a view that does
        // not support archiving would be.
        if (fChildren[i]->Archive(&childArchive, true) == B_OK)
            status = into->AddMessage("_views", &childArchive);
    }
    return status;
}

BView::~BView() {
    if (fParent != nullptr)
        fParent->RemoveChild(this);
    else if (fWindow != nullptr)
        DetachFromWindow();
    while (!fChildren.empty()) {
        BView* child = fChildren.back();
        RemoveChild(child);
        delete child;
    }
    delete fVisible;
    delete fMachine;
}

void BView::AttachedToWindow() {}

void BView::DetachedFromWindow() {}

void BView::Draw(BRect) {}

void BView::Pulse() {}

void BView::KeyDown(const char*, int32) {}

void BView::MouseDown(BPoint) {}

void BView::AddChild(BView* child, BView* before) {
    if (child == nullptr || child->fParent != nullptr || child == this)
        return;
    auto at = std::find(fChildren.begin(), fChildren.end(), before);
    fChildren.insert(at, child);
    child->fParent = this;
    if (fWindow != nullptr) {
        // The child covers part of this view and of the siblings before it.
        UpdateClip();
        child->AttachTo(fWindow);
    }
}

bool BView::RemoveChild(BView* child) {
    auto found = std::find(fChildren.begin(), fChildren.end(), child);
    if (child == nullptr || found == fChildren.end())
        return false;
    if (child->fWindow != nullptr)
        child->DetachFromWindow();
    fChildren.erase(found);
    child->fParent = nullptr;
    UpdateClip();
    return true;
}

BView* BView::ChildAt(int32 index) const {
    if (index < 0 || index >= CountChildren())
        return nullptr;
    return fChildren[size_t(index)];
}

BRect BView::Bounds() const {
    return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BView::MakeFocus(bool focus) {
    if (fWindow == nullptr)
        return;
    if (focus)
        fWindow->fFocus = this;
    else if (fWindow->fFocus == this)
        fWindow->fFocus = nullptr;
}

bool BView::IsFocus() const {
    return fWindow != nullptr && fWindow->fFocus == this;
}

// Parent first, then the children in order, as the hooks expect.
void BView::AttachTo(BWindow* window) {
    // A child added to a view already in a window has its parent's machine.
    const MachineScope scope(WatchedMachine());
    fWindow = window;
    window->AddHandler(this);
    if (fParent == nullptr)
        UpdateClip();
    AttachedToWindow();
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->AttachTo(window);
}

void BView::DetachFromWindow() {
    const MachineScope scope(WatchedMachine());
    DetachedFromWindow();
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->DetachFromWindow();
    if (fWindow->fFocus == this)
        fWindow->fFocus = nullptr;
    fWindow->RemoveHandler(this);
    fWindow = nullptr;
    fVisible->Clear();
}

// Made anew for the whole window: a change anywhere in the tree can change
// what any view of it shows.
void BView::UpdateClip() {
    if (fWindow == nullptr)
        return;
    BView* root = WindowAccess::Root(fWindow);
    ViewRegion store;
    store.Set(WindowAccess::State(fWindow).canvas.Bounds());
    root->fOriginX = 0;
    root->fOriginY = 0;
    root->UpdateRegions(store);
}

// reach: what of the store this view covers, before its children take their
// frames out of it.
void BView::UpdateRegions(const ViewRegion& reach) {
    fVisible->CopyFrom(reach);
    if (fChildren.empty())
        return;
    std::vector<PixelRect> frames(fChildren.size());
    for (size_t i = 0; i < fChildren.size(); i++) {
        BView* child = fChildren[i];
        child->fOriginX = fOriginX + RoundCoordinate(child->fFrame.left);
        child->fOriginY = fOriginY + RoundCoordinate(child->fFrame.top);
        child->ToStore(child->Bounds(), &frames[i].left, &frames[i].top, &frames[i].right,
                       &frames[i].bottom);
        fVisible->Subtract(frames[i]);
    }
    ViewRegion childReach;
    for (size_t i = 0; i < fChildren.size(); i++) {
        childReach.Set(frames[i]);
        childReach.IntersectWith(reach);
        for (size_t later = i + 1; later < fChildren.size() && !childReach.IsEmpty(); later++)
            childReach.Subtract(frames[later]);
        fChildren[i]->UpdateRegions(childReach);
    }
}

// Clears what of the view can be seen to its view colour, then lets it draw,
// then its children. A view with nothing visible is not drawn, though its
// children may be.
void BView::DrawTree() {
    const MachineScope scope(fMachine);
    if (!fVisible->IsEmpty()) {
        if (StartCall(this, DrawCall::kClear)) {
            Canvas& canvas = WindowAccess::State(fWindow).canvas;
            const Ink ink = MakeInk(fViewColor, fViewColor, B_SOLID_HIGH);
            for (int32 i = 0; i < fVisible->CountRects(); i++) {
                const PixelRect rect = fVisible->RectAt(i);
                canvas.FillRect(rect, rect, ink);
            }
        }
        if ((fFlags & B_WILL_DRAW) != 0) {
            const PixelRect shown = fVisible->Bounds();
            Draw(BRect(float(shown.left - fOriginX), float(shown.top - fOriginY),
                       float(shown.right - fOriginX), float(shown.bottom - fOriginY)));
        }
    }
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->DrawTree();
}

void BView::PulseTree() {
    const MachineScope scope(fMachine);
    if ((fFlags & B_PULSE_NEEDED) != 0)
        Pulse();
    for (size_t i = 0; i < fChildren.size(); i++)
        fChildren[i]->PulseTree();
}

const BPrivate::ViewMachine* BView::WatchedMachine() const {
    for (const BView* view = this; view != nullptr; view = view->fParent) {
        if (view->fMachine != nullptr)
            return view->fMachine;
    }
    return nullptr;
}

// Visible regions do not overlap, so at most one view shows the pixel.
BView* BView::ViewAt(int32 x, int32 y) {
    if (fVisible->Contains(x, y))
        return this;
    for (size_t i = fChildren.size(); i-- > 0;) {
        if (BView* hit = fChildren[i]->ViewAt(x, y))
            return hit;
    }
    return nullptr;
}

bool BView::ToStore(BRect rect, int32* left, int32* top, int32* right, int32* bottom) const {
    if (!IsNumber(rect.left) || !IsNumber(rect.top) || !IsNumber(rect.right) ||
        !IsNumber(rect.bottom))
        return false;
    *left = fOriginX + RoundCoordinate(rect.left);
    *top = fOriginY + RoundCoordinate(rect.top);
    *right = fOriginX + RoundCoordinate(rect.right);
    *bottom = fOriginY + RoundCoordinate(rect.bottom);
    return true;
}

void BView::FillRect(BRect rect, ::pattern p) {
    PixelRect r;
    if (fVisible->IsEmpty() || !ToStore(rect, &r.left, &r.top, &r.right, &r.bottom) ||
        !StartCall(this, DrawCall::kFillRect))
        return;
    Canvas& canvas = WindowAccess::State(fWindow).canvas;
    const Ink ink = MakeInk(fHighColor, fLowColor, p);
    for (int32 i = 0; i < fVisible->CountRects(); i++)
        canvas.FillRect(fVisible->RectAt(i), r, ink);
}

void BView::StrokeRect(BRect rect, ::pattern p) {
    PixelRect r;
    if (fVisible->IsEmpty() || !ToStore(rect, &r.left, &r.top, &r.right, &r.bottom) ||
        !StartCall(this, DrawCall::kStrokeRect))
        return;
    Canvas& canvas = WindowAccess::State(fWindow).canvas;
    const Ink ink = MakeInk(fHighColor, fLowColor, p);
    for (int32 i = 0; i < fVisible->CountRects(); i++)
        canvas.StrokeRect(fVisible->RectAt(i), r, ink);
}

void BView::StrokeLine(BPoint start, BPoint end, ::pattern p) {
    PixelRect r;
    if (fVisible->IsEmpty() || !ToStore(BRect(start, end), &r.left, &r.top, &r.right, &r.bottom) ||
        !StartCall(this, DrawCall::kStrokeLine))
        return;
    Canvas& canvas = WindowAccess::State(fWindow).canvas;
    const Ink ink = MakeInk(fHighColor, fLowColor, p);
    for (int32 i = 0; i < fVisible->CountRects(); i++)
        canvas.StrokeLine(fVisible->RectAt(i), r.left, r.top, r.right, r.bottom, ink);
}

void BView::DrawString(const char* text, BPoint point) {
    if (fVisible->IsEmpty() || text == nullptr || !IsNumber(point.x) || !IsNumber(point.y))
        return;
    Canvas& canvas = WindowAccess::State(fWindow).canvas;
    // Text is drawn in device pixels, from the face at the device's size.
    const int32 scale = canvas.Scale();
    BPrivate::Font& font = BPrivate::Font::Default(scale);
    if (font.InitCheck() != B_OK || !StartCall(this, DrawCall::kDrawString))
        return;
    const uint32 high = BPrivate::BackingStore::Pack(fHighColor);
    const uint32 low = BPrivate::BackingStore::Pack(fLowColor);
    // The pen moves in 64 bits so that no length of text can wrap it round;
    // once it is well past what can be seen (further than any glyph reaches
    // back) nothing more can show.
    const int64 reachBack = 64 * scale;
    const int64 lastPen = (int64(fVisible->Bounds().right) + 1) * scale + reachBack;
    int64 pen = (int64(fOriginX) + RoundCoordinate(point.x)) * scale;
    // Letters stand on the baseline row: the bottom row of an "H" is that
    // row, the bottom device row of its block. Far outside the store a row
    // is only kept from overflowing.
    const int32 firstRowBelow = int32(std::clamp<int64>(
        (int64(fOriginY) + RoundCoordinate(point.y) + 1) * scale, -(1 << 30), 1 << 30));
    const char* next = text;
    while (pen <= lastPen) {
        const uint32 codePoint = BPrivate::NextCodePoint(next);
        if (codePoint == 0)
            break;
        const BPrivate::GlyphBitmap* glyph = font.Glyph(codePoint);
        if (glyph == nullptr)
            continue;
        for (int32 i = 0; glyph->coverage != nullptr && i < fVisible->CountRects(); i++)
            canvas.BlendCoverage(fVisible->RectAt(i),
                                 int32(std::max<int64>(pen, -(1 << 30))) + glyph->left,
                                 firstRowBelow - glyph->top, glyph->coverage, glyph->width,
                                 glyph->rows, glyph->width, high, low);
        pen += glyph->advance;
    }
}

float BView::StringWidth(const char* text) const {
    if (text == nullptr)
        return 0;
    return BPrivate::Font::Default().StringWidth(text);
}
