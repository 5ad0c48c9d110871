#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    constexpr bool operator==(const rgb_color& other) const = default;
};

// An 8 by 8 bit pattern; set bits take the high colour, clear bits the low.
struct pattern {
    uint8 data[8];
};

inline constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
inline constexpr pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};

enum color_space : uint32 {
    B_NO_COLOR_SPACE = 0,
    B_RGB32 = 0x0008,
    B_RGBA32 = 0x2008,
};

#endif // _GRAPHICS_DEFS_H
