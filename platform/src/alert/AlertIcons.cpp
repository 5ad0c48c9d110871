#include "alert/AlertView.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

constexpr int32 kSize = 32;
constexpr rgb_color kStopRed = {204, 20, 20, 255};
constexpr rgb_color kInfoBlue = {40, 92, 204, 255};
constexpr rgb_color kSymbolWhite = {255, 255, 255, 255};

// Paints rows 0 to 31 of a shape given by the first and last column each
// row covers, relative to origin.
template <typename Span>
void FillRows(BView* view, BPoint origin, Span span) {
    for (int32 y = 0; y < kSize; y++) {
        int32 first, last;
        span(y, &first, &last);
        view->FillRect(BRect(origin.x + float(first), origin.y + float(y), origin.x + float(last),
                             origin.y + float(y)));
    }
}

void Fill(BView* view, BPoint origin, BRect rect) {
    view->FillRect(rect.OffsetByCopy(origin.x, origin.y));
}

// An octagon whose eight sides are equally long, as a stop sign is.
void DrawStopIcon(BView* view, BPoint origin) {
    view->SetHighColor(kStopRed);
    FillRows(view, origin, [](int32 y, int32* first, int32* last) {
        const int32 cut = std::max({0, 9 - y, y - (kSize - 1 - 9)});
        *first = cut;
        *last = kSize - 1 - cut;
    });
    view->SetHighColor(kSymbolWhite);
    Fill(view, origin, BRect(14, 6, 17, 19));
    Fill(view, origin, BRect(14, 23, 17, 26));
}

// A disc: each row covers the columns whose centres lie inside the circle.
void DrawInfoIcon(BView* view, BPoint origin) {
    view->SetHighColor(kInfoBlue);
    FillRows(view, origin, [](int32 y, int32* first, int32* last) {
        const double radius = kSize / 2.0;
        const double dy = y + 0.5 - radius;
        const double half = std::sqrt(radius * radius - dy * dy);
        *first = int32(std::ceil(radius - half - 0.5));
        *last = kSize - 1 - *first;
    });
    view->SetHighColor(kSymbolWhite);
    Fill(view, origin, BRect(14, 6, 17, 9));
    Fill(view, origin, BRect(14, 12, 17, 25));
}

} // namespace

void DrawAlertIcon(BView* view, alert_type type, BPoint leftTop) {
    switch (type) {
    case B_STOP_ALERT:
        DrawStopIcon(view, leftTop);
        break;
    case B_INFO_ALERT:
        DrawInfoIcon(view, leftTop);
        break;
    }
}

} // namespace BPrivate
