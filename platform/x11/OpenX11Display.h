#ifndef _OPEN_X11_DISPLAY_H
#define _OPEN_X11_DISPLAY_H

#include <SupportDefs.h>

#include <memory>
#include <string>

namespace BPrivate {

class DisplayBackend;

// Connects to the X server that DISPLAY names. On failure the display is left
// alone and error says in one line what went wrong, for the user to read.
status_t OpenX11Display(std::unique_ptr<DisplayBackend>* display, std::string* error);

} // namespace BPrivate

#endif // _OPEN_X11_DISPLAY_H
