#include "TProgressBar.h"

namespace {

constexpr int32 kSegmentCount = 20;
constexpr int32 kHistorySize = 8;
// Segment i covers columns 7i + 1 to 7i + 6; the multiples of 7 between
// segments are gaps that show the view colour.
constexpr int32 kSegmentPitch = 7;
constexpr int32 kSegmentWidth = 6;
// The outline's right edge, where a full bar's marker stands.
constexpr int32 kRightEdge = 140;

constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kFrameGrey = {120, 120, 120, 255};
constexpr rgb_color kUnlitGrey = {75, 75, 75, 255};
constexpr rgb_color kMarkerRed = {255, 0, 0, 255};

constexpr rgb_color LitColor(int32 segment) {
    return {0, uint8(80 + 8 * segment), 0, 255};
}

// The segment band: from two rows below the bounds' top to one row above
// their bottom.
struct Band {
    float top;
    float bottom;
};

Band SegmentBand(BRect bounds) {
    return {bounds.top + 2, bounds.bottom - 1};
}

BRect SegmentRect(int32 segment, Band band) {
    const float left = float(kSegmentPitch * segment + 1);
    return BRect(left, band.top, left + kSegmentWidth - 1, band.bottom);
}

// Segments for a product of busy microseconds and factor: negative or not a
// number gives none, 20 or more (infinity included) all, anything between
// its whole part. Decided on the double, so no conversion can overflow.
int32 SegmentCount(double product) {
    if (!(product >= 0))
        return 0;
    if (product >= kSegmentCount)
        return kSegmentCount;
    return int32(product);
}

} // namespace

TProgressBar::TProgressBar(BRect frame, const char* name)
    : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW), prevActive(0), lit(1), marker(1),
      historySum(0), history(new int32[kHistorySize]()), historyIndex(0) {
    SetViewColor(kBlack);
}

TProgressBar::~TProgressBar() {
    delete[] history;
}

void TProgressBar::Draw(BRect) {
    SetHighColor(kFrameGrey);
    StrokeRect(Bounds());

    const Band band = SegmentBand(Bounds());
    for (int32 i = 0; i < lit; i++) {
        SetHighColor(LitColor(i));
        FillRect(SegmentRect(i, band));
    }
    SetHighColor(kUnlitGrey);
    for (int32 i = lit; i < kSegmentCount; i++)
        FillRect(SegmentRect(i, band));
}

void TProgressBar::Update(int64 activeTime, double factor) {
    // Through unsigned arithmetic the difference wraps instead of overflowing;
    // busy times never come near the range where that matters.
    const int64 difference = int64(uint64(activeTime) - uint64(prevActive));
    const double product = double(difference) * factor;
    prevActive = activeTime;

    const int32 count = SegmentCount(product);
    // While the count holds, the marker stands just right of the last lit
    // segment; on a change it shows the mean of the eight counts before,
    // taken from the whole sum so that no integer division loses it.
    const int32 newMarker =
        count == lit ? 1 + int32(139.0 * count / 20.0) : 1 + int32(139.0 * historySum / 160.0);

    const Band band = SegmentBand(Bounds());
    if (count > lit) {
        for (int32 i = lit; i < count; i++) {
            SetHighColor(LitColor(i));
            FillRect(SegmentRect(i, band));
        }
    } else if (count < lit) {
        SetHighColor(kUnlitGrey);
        for (int32 i = count; i < lit; i++)
            FillRect(SegmentRect(i, band));
    }

    // The old marker's column takes back what lies under it with the new
    // count: the outline, a gap, an unlit or a lit segment.
    const int32 x = marker;
    if (x == kRightEdge)
        SetHighColor(kFrameGrey);
    else if (x % kSegmentPitch == 0)
        SetHighColor(kBlack);
    else if (x >= kSegmentPitch * count + 1)
        SetHighColor(kUnlitGrey);
    else
        SetHighColor(LitColor(int32(20.0 * (x - 1) / 139.0)));
    StrokeLine(BPoint(float(x), band.top), BPoint(float(x), band.bottom));

    SetHighColor(kMarkerRed);
    StrokeLine(BPoint(float(newMarker), band.top), BPoint(float(newMarker), band.bottom));

    lit = count;
    marker = newMarker;

    historySum += count - history[historyIndex];
    history[historyIndex] = count;
    historyIndex = (historyIndex + 1) % kHistorySize;
}
