/*
 * Works out icon pixels for the tests in two separate ways: by enlarging the icon held in an
 * executable's attributes, and by painting the rectangles listed in an SVG text. Both lay the
 * picture out row by row from the top, four bytes a pixel with no padding. The two functions share
 * no state and can be called in either order.
 */
#include "IconPictures.h"

#include <cstdio>
#include <sstream>

std::vector<uint8> BlockScaledIcon(const BAppFileInfo& info, uint32 size) {
    // A size of 64 takes the 32 pixel icon with blocks of 2, while 48 leaves a remainder of 16 and
    // takes the 16 pixel icon with blocks of 3.
    const icon_size stored = size % 32 == 0 ? B_LARGE_ICON : B_MINI_ICON;
    std::vector<uint8> icon(size_t(stored) * stored * 4);
    if (info.GetIcon(icon.data(), icon.size(), stored) != B_OK)
        return {};
    std::vector<uint8> picture;
    // The size must be a multiple of 16, so that this division is exact and x / block stays below
    // the stored width.
    const uint32 block = size / stored;
    for (uint32 y = 0; y < size; y++) {
        for (uint32 x = 0; x < size; x++) {
            const size_t from = (size_t(y / block) * stored + x / block) * 4;
            picture.insert(picture.end(), icon.begin() + ptrdiff_t(from),
                           icon.begin() + ptrdiff_t(from + 4));
        }
    }
    return picture;
}

bool PaintSvgRectangles(const std::string& svg, uint32 size, std::vector<uint8>* rgba,
                        std::string* error) {
    const std::string box = std::to_string(size);
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                               box + "\" height=\"" + box + "\" viewBox=\"0 0 " + box + " " + box +
                               "\" shape-rendering=\"crispEdges\">\n";
    if (svg.compare(0, header.size(), header) != 0) {
        *error = "the file does not start with an SVG element of " + box + " pixels";
        return false;
    }
    rgba->assign(size_t(size) * size * 4, 0);
    std::istringstream lines(svg.substr(header.size()));
    std::string line;
    while (std::getline(lines, line) && line != "</svg>") {
        unsigned x, y, width, height, colour;
        // %n sets this only once the closing "/>" has matched, and it is not counted among the
        // five values. Comparing it with the line's length refuses both a missing end and trailing
        // text.
        int end = -1;
        if (sscanf(line.c_str(),
                   "<rect x=\"%u\" y=\"%u\" width=\"%u\" height=\"%u\" fill=\"#%6x\"/>%n", &x, &y,
                   &width, &height, &colour, &end) != 5 ||
            end != int(line.size())) {
            *error = "not an opaque rectangle: " + line;
            return false;
        }
        if (width == 0 || height == 0 || x + width > size || y + height > size) {
            *error = "a rectangle outside the picture: " + line;
            return false;
        }
        for (uint32 row = y; row < y + height; row++) {
            for (uint32 column = x; column < x + width; column++) {
                uint8* pixel = &(*rgba)[(size_t(row) * size + column) * 4];
                // For #ff8000 the shifts and the cut to eight bits give 255, 128 and 0.
                pixel[0] = uint8(colour >> 16);
                pixel[1] = uint8(colour >> 8);
                pixel[2] = uint8(colour);
                pixel[3] = 255;
            }
        }
    }
    // The loop also stops when the text runs out, so the last line read tells a proper end from a
    // missing one. A single newline after the closing tag is accepted.
    if (line != "</svg>" || lines.peek() != EOF) {
        *error = "the SVG does not end after its rectangles";
        return false;
    }
    return true;
}
