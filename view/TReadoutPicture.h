#ifndef T_READOUT_PICTURE_H
#define T_READOUT_PICTURE_H

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>

class BView;

// What one readout paints: its area cleared to black, then its texts, each in
// its colour at its point. The view keeps the picture each readout painted
// last, so that a refresh that would paint the same again can be left out.
// Fixed storage: making, comparing and copying one allocates nothing.
class TReadoutPicture {
public:
    static constexpr int32 kMaxTexts = 4;
    // Room for any text the formats can make of an int32 or a float: "%.2f"
    // of the largest float is 42 characters.
    static constexpr size_t kTextSize = 64;

    // A picture that equals none: what is on screen is not known.
    TReadoutPicture() = default;

    // Starts a new picture of area cleared, with no texts yet.
    void Start(BRect area);
    // Adds a text in color at point (the left end of its baseline); a
    // picture holds at most kMaxTexts. The caller writes the text into the
    // kTextSize bytes returned.
    char* AddText(rgb_color color, BPoint point);
    void Forget() { fKnown = false; }

    // Black for both colours, the area cleared, then each text in its colour.
    void Draw(BView* view) const;

    // The same pixels, whatever was there before: the same area and the
    // same texts in the same colours at the same points, in the same order.
    bool operator==(const TReadoutPicture& other) const;

private:
    struct Text {
        rgb_color color;
        BPoint point;
        char text[kTextSize];
    };

    bool fKnown = false;
    BRect fArea;
    int32 fCount = 0;
    Text fTexts[kMaxTexts];
};

#endif // T_READOUT_PICTURE_H
