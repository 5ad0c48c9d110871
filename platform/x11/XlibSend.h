#ifndef _PRIVATE_X11_XLIB_SEND_H
#define _PRIVATE_X11_XLIB_SEND_H

#include <X11/Xlib.h>

namespace BPrivate {

// Writes the requests Xlib holds for the display, and reads nothing: what
// XFlush does but for its read of whatever the server has sent, a system call
// more on every present. Reading is the display thread's.
void SendRequests(::Display* display);

} // namespace BPrivate

#endif // _PRIVATE_X11_XLIB_SEND_H
