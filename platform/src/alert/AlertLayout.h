#ifndef _PRIVATE_ALERT_LAYOUT_H
#define _PRIVATE_ALERT_LAYOUT_H

#include <Rect.h>

#include <string>
#include <vector>

namespace BPrivate {

// Where everything of an alert goes, in the coordinates of its content area.
struct AlertLayout {
    BRect bounds;                   // the whole content area
    BRect stripe;                   // the darker band behind the icon
    BPoint iconLeftTop;             // of the 32 by 32 icon
    std::vector<std::string> lines; // the text as shown
    BPoint firstBaseline;           // the left end of the first line's baseline
    float lineHeight = 0;
    struct Button {
        std::string label;
        BRect frame;
        BPoint labelBaseline; // the left end of the label's baseline
    };
    std::vector<Button> buttons; // the last one is the default
};

// Lays out an alert of the usual width for this text and these labels, in
// the default font.
AlertLayout LayOutAlert(const char* text, const std::vector<std::string>& labels);

// Breaks text into lines no wider than width: at spaces where it can, inside
// a word only when the word alone is wider. Every line feed starts a line.
std::vector<std::string> WrapText(const char* text, float width);

} // namespace BPrivate

#endif // _PRIVATE_ALERT_LAYOUT_H
