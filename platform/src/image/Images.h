#ifndef SORVANE_PLATFORM_IMAGES_H
#define SORVANE_PLATFORM_IMAGES_H

#include <image.h>

#include <cstddef>

namespace BPrivate {

// get_image_symbol that also gives the symbol's size in bytes.
status_t GetImageSymbol(image_id image, const char* name, int32 symbolType, void** location,
                        size_t* size);

// A symbol of the given type in the code loaded with the process: the program
// (what it exports) and the libraries it was started with.
status_t FindLoadedSymbol(const char* name, int32 symbolType, void** location);

} // namespace BPrivate

#endif // SORVANE_PLATFORM_IMAGES_H
