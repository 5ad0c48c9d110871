/*
 * Works out where an alert's text, icon and buttons go, measuring with the default font and
 * drawing nothing. Button widths come first, since they may widen the alert and so set the width
 * the text is wrapped to. The number of wrapped lines then decides how far down the buttons go,
 * and the button row fixes the height.
 */
#include "alert/AlertLayout.h"

#include "text/Font.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

// The usual alert: 320 pixels wide, a band at the left behind a 32 by 32
// icon, the text to the right of it, the buttons along the bottom right.
constexpr float kUsualWidth = 320;
constexpr float kStripeRight = 29;
constexpr BPoint kIconLeftTop(14, 10);
constexpr float kIconSize = 32;
constexpr float kTextLeft = 60;
constexpr float kTextTop = 12;
constexpr float kMargin = 10;
constexpr float kButtonHeight = 24;
constexpr float kButtonGap = 8;
constexpr float kButtonMinWidth = 75;
constexpr float kLabelPadding = 20;
constexpr float kGapAboveButtons = 14;

float Width(const std::string& text) {
    return Font::Default().StringWidth(text.c_str());
}

// Splits a word wider than width after the longest run of whole code points
// that fits, one code point at the least; the rest goes to *rest.
std::string FittingPrefix(const std::string& word, float width, std::string* rest) {
    const char* start = word.c_str();
    const char* end = start;
    // The first code point is taken unmeasured, so each call shortens the word and the loop in
    // WrapParagraph ends even when one glyph is wider than the line.
    NextCodePoint(end);
    for (const char* next = end; *next != '\0';) {
        const char* after = next;
        NextCodePoint(after);
        if (Width(std::string(start, after)) > width)
            break;
        end = next = after;
    }
    *rest = std::string(end);
    return std::string(start, end);
}

void WrapParagraph(const std::string& paragraph, float width, std::vector<std::string>* lines) {
    std::string line;
    size_t start = 0;
    for (;;) {
        const size_t space = paragraph.find(' ', start);
        // After the last space the count is larger than what is left, and substr stops at the end.
        // Two spaces in a row give an empty word, which keeps the second space inside a line.
        std::string word = paragraph.substr(start, space - start);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (line.empty() || Width(candidate) <= width) {
            line = std::move(candidate);
        } else {
            lines->push_back(line);
            line = std::move(word);
        }
        while (Width(line) > width) {
            std::string rest;
            lines->push_back(FittingPrefix(line, width, &rest));
            line = std::move(rest);
        }
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    // Reached for an empty paragraph too, so a blank line in the text stays one and the result has
    // at least one line.
    lines->push_back(line);
}

} // namespace

std::vector<std::string> WrapText(const char* text, float width) {
    const std::string all = text != nullptr ? text : "";
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t feed = all.find('\n', start);
        WrapParagraph(all.substr(start, feed - start), width, &lines);
        if (feed == std::string::npos)
            return lines;
        start = feed + 1;
    }
}

AlertLayout LayOutAlert(const char* text, const std::vector<std::string>& labels) {
    float ascent = 0, descent = 0, leading = 0;
    Font::Default().GetHeight(&ascent, &descent, &leading);

    std::vector<float> buttonWidths;
    float buttonsWidth = 0;
    for (const std::string& label : labels) {
        buttonWidths.push_back(std::max(kButtonMinWidth, Width(label) + kLabelPadding));
        buttonsWidth += buttonWidths.back() + (buttonWidths.size() > 1 ? kButtonGap : 0);
    }
    // Three buttons of the least width take 75 + 83 + 83 = 241, and 60 + 241 + 10 = 311 still fits
    // in 320; longer labels widen the alert.
    const float width = std::max(kUsualWidth, kTextLeft + buttonsWidth + kMargin);

    AlertLayout layout;
    layout.iconLeftTop = kIconLeftTop;
    layout.lines = WrapText(text, width - kTextLeft - kMargin);
    layout.lineHeight = std::ceil(ascent + descent + leading);
    layout.firstBaseline = BPoint(kTextLeft, kTextTop + std::ceil(ascent));

    const float textBottom = kTextTop + float(layout.lines.size()) * layout.lineHeight;
    // Text that ends above the icon's bottom, 10 + 32 = 42, leaves the buttons at 56; longer text
    // pushes them down.
    const float buttonsTop = std::max(textBottom, kIconLeftTop.y + kIconSize) + kGapAboveButtons;
    const float labelBaseline = buttonsTop + std::floor((kButtonHeight + ascent - descent) / 2);
    float right = width - 1 - kMargin;
    layout.buttons.resize(labels.size());
    for (size_t i = labels.size(); i-- > 0;) {
        AlertLayout::Button& button = layout.buttons[i];
        button.label = labels[i];
        button.frame =
            BRect(right - buttonWidths[i] + 1, buttonsTop, right, buttonsTop + kButtonHeight - 1);
        button.labelBaseline =
            BPoint(button.frame.left + std::floor((buttonWidths[i] - Width(labels[i])) / 2),
                   labelBaseline);
        // Frames include both edges, hence the extra 1: at width 320 a last button 75 wide covers
        // 235 to 309 and the next ends at 226, leaving 8 columns free.
        right = button.frame.left - kButtonGap - 1;
    }

    layout.bounds = BRect(0, 0, width - 1, buttonsTop + kButtonHeight - 1 + kMargin);
    layout.stripe = BRect(0, 0, kStripeRight, layout.bounds.bottom);
    return layout;
}

} // namespace BPrivate
