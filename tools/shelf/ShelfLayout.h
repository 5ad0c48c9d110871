#ifndef SHELF_LAYOUT_H
#define SHELF_LAYOUT_H

#include <GraphicsDefs.h>
#include <Rect.h>

// Where the shelf puts things, in pixels of its window's content area. The
// replicants stand in a grid, left to right and then row under row, kMargin
// apart and from the edges, each with its menu strip right under it and, for
// one that watches another host, the host's key right over it.
namespace ShelfLayout {

inline constexpr float kMargin = 6;
inline constexpr float kMenuHeight = 20;
inline constexpr float kButtonWidth = 60;
inline constexpr float kButtonGap = 4;
// A replicant's area is cut to this size, whatever frame its archive gives.
inline constexpr float kMaxExtent = 2048;
inline constexpr float kMinWidth = 260;
inline constexpr float kEmptyHeight = 40;
// The row of a host's key over its replicant, and where its text stands.
inline constexpr float kKeyHeight = 13;
inline constexpr float kKeyBaseline = 9;
// The area a replicant that waits for its host's first answer takes when its
// archive gives no frame: the monitor's.
inline constexpr float kWaitingWidth = 215;
inline constexpr float kWaitingHeight = 47;

inline constexpr int32 kAboutButton = 0;
inline constexpr int32 kRemoveButton = 1;
inline constexpr int32 kButtonCount = 2;

inline constexpr rgb_color kShelfColor = {216, 216, 216, 255};
inline constexpr rgb_color kButtonColor = {245, 245, 245, 255};
inline constexpr rgb_color kEdgeColor = {96, 96, 96, 255};
inline constexpr rgb_color kTextColor = {0, 0, 0, 255};
inline constexpr rgb_color kWaitingColor = {0, 0, 0, 255};
inline constexpr rgb_color kWaitingTextColor = {200, 200, 200, 255};

// A button of a menu strip, in the strip's coordinates.
constexpr BRect ButtonFrame(int32 button) {
    const float left = float(button) * (kButtonWidth + kButtonGap);
    return BRect(left, 2, left + kButtonWidth - 1, kMenuHeight - 1);
}

// The width every menu strip needs for its buttons.
inline constexpr float kMenuWidth = float(kButtonCount) * (kButtonWidth + kButtonGap) - kButtonGap;

} // namespace ShelfLayout

#endif // SHELF_LAYOUT_H
