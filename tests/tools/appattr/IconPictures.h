#ifndef _APPATTR_ICON_PICTURES_H
#define _APPATTR_ICON_PICTURES_H

#include <AppFileInfo.h>

#include <string>
#include <vector>

// What the icon files written from an executable's attributes must show,
// worked out on their own for the tests to compare against.

// The picture `size` pixels wide: the stored 32 pixel icon where 32 divides
// the size, else the 16 pixel one, each of its pixels an exact square
// block. Empty when the attributes hold no such icon.
std::vector<uint8> BlockScaledIcon(const BAppFileInfo& info, uint32 size);

// Paints the rectangles of an SVG of the kind the tool writes (a viewBox of
// `size` pixels, opaque <rect> elements with whole-number attributes and a
// #rrggbb fill) onto a transparent `size` by `size` RGBA picture. False, with
// the reason in `error`, for anything else in the file.
bool PaintSvgRectangles(const std::string& svg, uint32 size, std::vector<uint8>* rgba,
                        std::string* error);

#endif // _APPATTR_ICON_PICTURES_H
