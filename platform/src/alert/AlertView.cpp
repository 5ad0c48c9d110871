/*
 * Paints an alert from a layout worked out beforehand and turns Return or a click into a press on
 * the alert. The alert supplies the icon type and the number of buttons, the layout the positions
 * and labels. Drawing and hit testing read the same button frames, so the two agree, and the
 * button with the highest index is the default for both painting and keys.
 */
#include "alert/AlertView.h"

namespace BPrivate {

namespace {

constexpr rgb_color kBackground = {216, 216, 216, 255};
constexpr rgb_color kStripe = {184, 184, 184, 255};
constexpr rgb_color kText = {0, 0, 0, 255};
constexpr rgb_color kButtonFace = {236, 236, 236, 255};
constexpr rgb_color kButtonFrame = {120, 120, 120, 255};
// The default button gets a second, dark frame inside its own.
constexpr rgb_color kDefaultFrame = {0, 0, 0, 255};

} // namespace

AlertView::AlertView(BAlert* alert, AlertLayout layout)
    : BView(layout.bounds, "alert", B_FOLLOW_NONE, B_WILL_DRAW | B_NAVIGABLE), fAlert(alert),
      fLayout(std::move(layout)) {
    SetViewColor(kBackground);
}

void AlertView::Draw(BRect) {
    SetHighColor(kStripe);
    FillRect(fLayout.stripe);
    DrawAlertIcon(this, fAlert->Type(), fLayout.iconLeftTop);

    // DrawButton leaves the low colour at the button face, so the text's own background is set
    // here again.
    SetLowColor(kBackground);
    SetHighColor(kText);
    BPoint baseline = fLayout.firstBaseline;
    for (const std::string& line : fLayout.lines) {
        DrawString(line.c_str(), baseline);
        baseline.y += fLayout.lineHeight;
    }
    for (int32 i = 0; i < fAlert->CountButtons(); i++)
        DrawButton(i);
}

void AlertView::DrawButton(int32 index) {
    // Indexed without a check: the layout must hold an entry for each of the alert's buttons.
    const AlertLayout::Button& button = fLayout.buttons[size_t(index)];
    BRect frame = button.frame;
    SetHighColor(kButtonFace);
    FillRect(frame);
    SetHighColor(kButtonFrame);
    StrokeRect(frame);
    if (index == fAlert->CountButtons() - 1) {
        // A frame from 10,10 to 90,30 gets its dark line from 11,11 to 89,29, inside the outer
        // one.
        frame.InsetBy(1, 1);
        SetHighColor(kDefaultFrame);
        StrokeRect(frame);
    }
    SetLowColor(kButtonFace);
    SetHighColor(kText);
    DrawString(button.label.c_str(), button.labelBaseline);
}

// Return and Enter both arrive as a line feed or a carriage return.
void AlertView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes == 1 && (bytes[0] == '\n' || bytes[0] == '\r'))
        fAlert->Press(fAlert->CountButtons() - 1);
}

void AlertView::MouseDown(BPoint where) {
    for (int32 i = 0; i < fAlert->CountButtons(); i++) {
        if (fLayout.buttons[size_t(i)].frame.Contains(where)) {
            fAlert->Press(i);
            return;
        }
    }
}

} // namespace BPrivate
