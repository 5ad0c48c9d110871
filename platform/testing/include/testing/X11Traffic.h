#ifndef _TESTING_X11_TRAFFIC_H
#define _TESTING_X11_TRAFFIC_H

#include <SupportDefs.h>

namespace BPrivate {

class DisplayBackend;

namespace Testing {

// What an X11 display has sent the server so far, and how windows send
// their pixels.
struct X11Traffic {
    uint64 requests = 0;       // the connection's request count
    bool sharedMemory = false; // MIT-SHM rather than plain image requests
};

// False when the display is not an X11 display.
bool GetX11Traffic(DisplayBackend& display, X11Traffic* traffic);

} // namespace Testing
} // namespace BPrivate

#endif // _TESTING_X11_TRAFFIC_H
