// Xlib's interface for extensions, apart: its header defines min and max.
#include "x11/XlibSend.h"

#include <X11/Xlibint.h>

namespace BPrivate {

void SendRequests(::Display* display) {
    LockDisplay(display);
    _XSend(display, nullptr, 0);
    UnlockDisplay(display);
}

} // namespace BPrivate
