/*
 * Does the set arithmetic of visible regions in pixman, then copies the result into fRects and
 * fBounds for the drawing code to read. Each change must end in CopyOut, or readers would go on
 * seeing the old shape.
 */
#include "interface/ViewRegion.h"

namespace BPrivate {

namespace {

// Pixman's boxes leave out their right and bottom edges; ours include them.
void Assign(pixman_region32_t* region, const PixelRect& rect) {
    if (!rect.IsValid()) {
        pixman_region32_clear(region);
        return;
    }
    // Initialising overwrites the region without releasing its storage, so that is released first.
    pixman_region32_fini(region);
    pixman_region32_init_rect(region, rect.left, rect.top, uint32(rect.Width()),
                              uint32(rect.Height()));
}

// Pixels 0 to 9 go in as x 0 and width 10, are held as x2 = 10, and come back as right = 9.
PixelRect FromBox(const pixman_box32_t& box) {
    return {box.x1, box.y1, box.x2 - 1, box.y2 - 1};
}

} // namespace

ViewRegion::ViewRegion() {
    pixman_region32_init(&fRegion);
}

ViewRegion::~ViewRegion() {
    pixman_region32_fini(&fRegion);
}

void ViewRegion::Set(const PixelRect& rect) {
    Assign(&fRegion, rect);
    CopyOut();
}

void ViewRegion::CopyFrom(const ViewRegion& other) {
    pixman_region32_copy(&fRegion, &other.fRegion);
    CopyOut();
}

void ViewRegion::IntersectWith(const ViewRegion& other) {
    pixman_region32_intersect(&fRegion, &fRegion, &other.fRegion);
    CopyOut();
}

void ViewRegion::Subtract(const PixelRect& rect) {
    const PixelRect bounds = Bounds();
    // An empty region or an empty rect stops here too, since its intersection is never valid.
    if (!(bounds & rect).IsValid())
        return;
    pixman_region32_t cut;
    // Assign releases what its region held, so cut must be a proper region beforehand.
    pixman_region32_init(&cut);
    Assign(&cut, rect);
    pixman_region32_subtract(&fRegion, &fRegion, &cut);
    pixman_region32_fini(&cut);
    CopyOut();
}

bool ViewRegion::Contains(int32 x, int32 y) const {
    return pixman_region32_contains_point(&fRegion, x, y, nullptr);
}

void ViewRegion::CopyOut() {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&fRegion, &count);
    fRects.clear();
    for (int i = 0; i < count; i++)
        fRects.push_back(FromBox(boxes[i]));
    fBounds = fRects.empty() ? PixelRect() : FromBox(*pixman_region32_extents(&fRegion));
}

} // namespace BPrivate
