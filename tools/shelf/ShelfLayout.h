#ifndef SHELF_LAYOUT_H
#define SHELF_LAYOUT_H

#include <GraphicsDefs.h>
#include <Rect.h>

// Where the shelf puts things, in pixels of its window's content area. The
// replicants stand one under the other, kMargin apart and from the edges,
// each with its menu strip right under it.
namespace ShelfLayout {

inline constexpr float kMargin = 6;
inline constexpr float kMenuHeight = 20;
inline constexpr float kButtonWidth = 60;
inline constexpr float kButtonGap = 4;
// A replicant's area is cut to this size, whatever frame its archive gives.
inline constexpr float kMaxExtent = 2048;
inline constexpr float kMinWidth = 260;
inline constexpr float kEmptyHeight = 40;

inline constexpr int32 kAboutButton = 0;
inline constexpr int32 kRemoveButton = 1;
inline constexpr int32 kButtonCount = 2;

inline constexpr rgb_color kShelfColor = {216, 216, 216, 255};
inline constexpr rgb_color kButtonColor = {245, 245, 245, 255};
inline constexpr rgb_color kEdgeColor = {96, 96, 96, 255};
inline constexpr rgb_color kTextColor = {0, 0, 0, 255};

// A button of a menu strip, in the strip's coordinates.
constexpr BRect ButtonFrame(int32 button) {
    const float left = float(button) * (kButtonWidth + kButtonGap);
    return BRect(left, 2, left + kButtonWidth - 1, kMenuHeight - 1);
}

// The width every menu strip needs for its buttons.
inline constexpr float kMenuWidth = float(kButtonCount) * (kButtonWidth + kButtonGap) - kButtonGap;

} // namespace ShelfLayout

#endif // SHELF_LAYOUT_H
