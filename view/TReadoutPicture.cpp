/*
 * Records what a readout will paint so it can be compared with the last painting: Start, then
 * AddText for each text, then comparison or Draw.
 */
#include "TReadoutPicture.h"

#include <View.h>

#include <cstring>

namespace {

constexpr rgb_color kBlack = {0, 0, 0, 255};

} // namespace

void TReadoutPicture::Start(BRect area) {
    fKnown = true;
    fArea = area;
    fCount = 0;
}

char* TReadoutPicture::AddText(rgb_color color, BPoint point) {
    Text& text = fTexts[fCount++];
    text.color = color;
    text.point = point;
    text.text[0] = '\0';
    return text.text;
}

void TReadoutPicture::Draw(BView* view) const {
    // Antialiased text blends its edges into the low colour, so it matches the cleared area.
    view->SetLowColor(kBlack);
    view->SetHighColor(kBlack);
    view->FillRect(fArea, B_SOLID_HIGH);
    for (int32 i = 0; i < fCount; i++) {
        view->SetHighColor(fTexts[i].color);
        view->DrawString(fTexts[i].text, fTexts[i].point);
    }
}

bool TReadoutPicture::operator==(const TReadoutPicture& other) const {
    // An unknown picture differs even from itself, so Forget forces a repaint.
    if (!fKnown || !other.fKnown || fArea != other.fArea || fCount != other.fCount)
        return false;
    for (int32 i = 0; i < fCount; i++) {
        const Text& a = fTexts[i];
        const Text& b = other.fTexts[i];
        // Bytes after the terminator are never set, so strcmp must stop there.
        if (a.color != b.color || a.point != b.point || std::strcmp(a.text, b.text) != 0)
            return false;
    }
    return true;
}
