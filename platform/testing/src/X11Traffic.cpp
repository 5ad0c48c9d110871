/*
 * Reports how many requests an X11 display's connection has issued and whether it uses shared
 * memory.
 */
#include <testing/X11Traffic.h>

#include "x11/X11Backend.h"

namespace BPrivate::Testing {

bool GetX11Traffic(DisplayBackend& display, X11Traffic* traffic) {
    auto* backend = dynamic_cast<X11Backend*>(&display);
    if (backend == nullptr)
        return false;
    traffic->requests = 0;
    if (!backend->Lost()) {
        ::Display* connection = backend->Connection();
        XLockDisplay(connection);
        // NextRequest is the serial the next request will get, so 42 means 41 were issued.
        traffic->requests = NextRequest(connection) - 1;
        XUnlockDisplay(connection);
    }
    traffic->sharedMemory = backend->SharedMemory();
    return true;
}

} // namespace BPrivate::Testing
