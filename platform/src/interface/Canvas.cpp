#include "interface/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace BPrivate {

static void Grow(PixelRect* changed, int32 x, int32 y) {
    if (!changed->IsValid()) {
        *changed = {x, y, x, y};
        return;
    }
    changed->left = std::min(changed->left, x);
    changed->right = std::max(changed->right, x);
    changed->top = std::min(changed->top, y);
    changed->bottom = std::max(changed->bottom, y);
}

void Canvas::Put(int32 x, int32 y, uint32 color, PixelRect* changed) {
    uint32& pixel = fStore.Row(y)[x];
    if (pixel != color) {
        pixel = color;
        Grow(changed, x, y);
    }
}

// The one colour every pixel of the pattern takes, if there is one.
static bool SingleColor(const Ink& ink, uint32* color) {
    const pattern& p = ink.stipple;
    const bool allHigh = std::all_of(p.data, p.data + 8, [](uint8 row) { return row == 0xff; });
    const bool allLow = std::all_of(p.data, p.data + 8, [](uint8 row) { return row == 0; });
    *color = allHigh ? ink.high : ink.low;
    return allHigh || allLow || ink.high == ink.low;
}

void Canvas::FillClipped(const PixelRect& rect, const Ink& ink) {
    PixelRect changed;
    uint32 color;
    if (!SingleColor(ink, &color)) {
        for (int32 y = rect.top; y <= rect.bottom; y++) {
            uint32* row = fStore.Row(y);
            for (int32 x = rect.left; x <= rect.right; x++) {
                // The pattern is one of logical pixels.
                const uint32 c = ink.At(x / fScale, y / fScale);
                if (row[x] != c) {
                    row[x] = c;
                    Grow(&changed, x, y);
                }
            }
        }
    } else {
        // The common case, a solid colour: each row's changed span is found
        // from both ends, then filled whole; a pixel within it that had the
        // colour already keeps it.
        const auto differs = [color](uint32 pixel) { return pixel != color; };
        for (int32 y = rect.top; y <= rect.bottom; y++) {
            uint32* begin = fStore.Row(y) + rect.left;
            uint32* end = fStore.Row(y) + rect.right + 1;
            uint32* first = std::find_if(begin, end, differs);
            if (first == end)
                continue;
            uint32* last =
                std::find_if(std::reverse_iterator(end), std::reverse_iterator(first + 1), differs)
                    .base();
            std::fill(first, last, color);
            Grow(&changed, rect.left + int32(first - begin), y);
            Grow(&changed, rect.left + int32(last - begin) - 1, y);
        }
    }
    Include(changed);
}

void Canvas::FillRect(const PixelRect& clip, const PixelRect& rect, const Ink& ink) {
    const PixelRect visible = rect & clip;
    if (!visible.IsValid())
        return;
    FillClipped(ToDevice(visible), ink);
    Painted(visible);
}

void Canvas::StrokeRect(const PixelRect& clip, const PixelRect& rect, const Ink& ink) {
    if (!rect.IsValid())
        return;
    FillRect(clip, {rect.left, rect.top, rect.right, rect.top}, ink);
    if (rect.bottom > rect.top)
        FillRect(clip, {rect.left, rect.bottom, rect.right, rect.bottom}, ink);
    if (rect.bottom - rect.top < 2)
        return;
    FillRect(clip, {rect.left, rect.top + 1, rect.left, rect.bottom - 1}, ink);
    if (rect.right > rect.left)
        FillRect(clip, {rect.right, rect.top + 1, rect.right, rect.bottom - 1}, ink);
}

// Rounds num / den to the nearest integer, halves up, for den > 0.
static int64 RoundedQuotient(int64 num, int64 den) {
    const int64 twice = 2 * num + den;
    const int64 q = twice / (2 * den);
    return (twice % (2 * den) < 0) ? q - 1 : q;
}

void Canvas::StrokeLine(const PixelRect& clip, int32 x0, int32 y0, int32 x1, int32 y1,
                        const Ink& ink) {
    if (x0 == x1 || y0 == y1) {
        FillRect(clip, {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)},
                 ink);
        return;
    }
    const bool alongX = std::llabs(int64(x1) - x0) >= std::llabs(int64(y1) - y0);
    // Walk the longer axis upwards, and only over the part inside the clip,
    // so that a line reaching far outside the store costs no more than one
    // inside it. Each step's other coordinate comes straight from the end
    // points, so both directions give the same pixels.
    if (alongX ? x0 > x1 : y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64 major0 = alongX ? x0 : y0;
    const int64 minor0 = alongX ? y0 : x0;
    const int64 majorSpan = alongX ? int64(x1) - x0 : int64(y1) - y0;
    const int64 minorSpan = alongX ? int64(y1) - y0 : int64(x1) - x0;
    const int64 from = std::max<int64>(major0, alongX ? clip.left : clip.top);
    const int64 to = std::min<int64>(major0 + majorSpan, alongX ? clip.right : clip.bottom);
    PixelRect changed;
    for (int64 major = from; major <= to; major++) {
        const int64 minor = minor0 + RoundedQuotient((major - major0) * minorSpan, majorSpan);
        const int32 x = int32(alongX ? major : minor);
        const int32 y = int32(alongX ? minor : major);
        if (!clip.Contains(x, y))
            continue;
        const PixelRect block = ToDevice({x, y, x, y});
        for (int32 blockY = block.top; blockY <= block.bottom; blockY++) {
            for (int32 blockX = block.left; blockX <= block.right; blockX++)
                Put(blockX, blockY, ink.At(x, y), &changed);
        }
        Painted({x, y, x, y});
    }
    Include(changed);
}

static uint8 Mix(uint32 high, uint32 low, int shift, uint32 coverage) {
    const uint32 h = (high >> shift) & 0xff;
    const uint32 l = (low >> shift) & 0xff;
    return uint8((h * coverage + l * (255 - coverage) + 127) / 255);
}

void Canvas::BlendCoverage(const PixelRect& clip, int32 left, int32 top, const uint8* coverage,
                           int32 width, int32 rows, int32 pitch, uint32 high, uint32 low) {
    const PixelRect visible =
        PixelRect{left, top, left + width - 1, top + rows - 1} & ToDevice(clip);
    if (!visible.IsValid())
        return;
    PixelRect changed;
    // Row by row of device pixels, so that what changed grows once a row,
    // not once a pixel, and no pixel is looked at twice.
    for (int32 y = visible.top; y <= visible.bottom; y++) {
        const uint8* row = coverage + size_t(y - top) * size_t(pitch);
        uint32* pixels = fStore.Row(y);
        int32 first = -1;
        int32 last = -1;
        for (int32 x = visible.left; x <= visible.right; x++) {
            const uint32 c = row[x - left];
            if (c == 0)
                continue;
            const uint32 color = c == 255
                                     ? high
                                     : uint32(Mix(high, low, 24, c)) << 24 |
                                           uint32(Mix(high, low, 16, c)) << 16 |
                                           uint32(Mix(high, low, 8, c)) << 8 | Mix(high, low, 0, c);
            if (pixels[x] != color) {
                pixels[x] = color;
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0) {
            Grow(&changed, first, y);
            Grow(&changed, last, y);
        }
    }
    Include(changed);
    if (fObserver == nullptr)
        return;
    // Each logical pixel that some device pixel of the glyph covers, once
    // all of them are written.
    for (int32 y = visible.top / fScale; y <= visible.bottom / fScale; y++) {
        for (int32 x = visible.left / fScale; x <= visible.right / fScale; x++) {
            const PixelRect block = ToDevice({x, y, x, y}) & visible;
            bool covered = false;
            for (int32 deviceY = block.top; deviceY <= block.bottom && !covered; deviceY++) {
                const uint8* row = coverage + size_t(deviceY - top) * size_t(pitch);
                covered = std::any_of(row + (block.left - left), row + (block.right - left) + 1,
                                      [](uint8 c) { return c != 0; });
            }
            if (covered)
                fObserver->Painted({x, y, x, y});
        }
    }
}

// Rows from this many pixels on are first compared whole.
static constexpr int32 kWideRow = 32;

void Canvas::SettleChanges() {
    if (fDirty.IsEmpty())
        return;
    if (fPresented.Width() != fStore.Width() || fPresented.Height() != fStore.Height()) {
        // Everything drawn so far is dirty or was presented, so once this
        // present is done the display holds the whole store. Without memory
        // for the copy, changes go out as drawn.
        if (BackingStore::Allocate(fStore.Width(), fStore.Height(), &fPresented) == B_OK)
            std::copy_n(fStore.Row(0), size_t(fStore.Width()) * size_t(fStore.Height()),
                        fPresented.Row(0));
        return;
    }
    DirtyRegion settled;
    for (int32 i = 0; i < fDirty.CountRects(); i++) {
        const PixelRect& rect = fDirty.Rects()[i];
        const auto width = int32(rect.Width());
        PixelRect differs;
        for (int32 y = rect.top; y <= rect.bottom; y++) {
            const uint32* now = fStore.Row(y) + rect.left;
            uint32* shown = fPresented.Row(y) + rect.left;
            // Most rows of a wide rectangle are as presented; memcmp passes
            // over them many pixels at a time. A narrow row costs less with
            // the scan alone.
            if (width >= kWideRow && std::memcmp(now, shown, size_t(width) * sizeof(uint32)) == 0)
                continue;
            int32 first = 0;
            while (first < width && now[first] == shown[first])
                first++;
            if (first == width)
                continue;
            int32 last = width - 1;
            while (now[last] == shown[last])
                last--;
            std::copy(now + first, now + last + 1, shown + first);
            Grow(&differs, rect.left + first, y);
            Grow(&differs, rect.left + last, y);
        }
        settled.Include(differs);
    }
    fDirty = settled;
}

} // namespace BPrivate
