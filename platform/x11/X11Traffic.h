#ifndef _X11_TRAFFIC_H
#define _X11_TRAFFIC_H

#include <SupportDefs.h>

namespace BPrivate {

class DisplayBackend;

namespace Testing {

// What an X11 display has sent the server so far: requests (the connection's
// request count), flushes of its output, and how windows send their pixels.
struct X11Traffic {
    uint64 requests = 0;
    int64 flushes = 0;
    int64 presents = 0;
    bool sharedMemory = false; // MIT-SHM rather than plain image requests
};

// False when the display is not an X11 display.
bool GetX11Traffic(DisplayBackend& display, X11Traffic* traffic);

} // namespace Testing
} // namespace BPrivate

#endif // _X11_TRAFFIC_H
