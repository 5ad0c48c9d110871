#ifndef _X11_REQUEST_BANDS_H
#define _X11_REQUEST_BANDS_H

#include "interface/PixelRect.h"

namespace BPrivate {

// What one more image request costs, in pixels the server copies in the same
// time: about 0.7 microseconds for the request on both sides of the
// connection, a third of a nanosecond for a pixel, measured on Xvfb.
inline constexpr int64 kRequestPixels = 2000;

// Turns the changed rectangles of a present, in place, into the ones to send:
// the two whose bounding band adds the fewest unchanged pixels merge, again
// and again, while that costs the server less than the request it saves. So
// the changes of a few bars one above the other go out as one band, and two
// far corners of a large window as two. Returns how many there are now.
int32 MergeForRequests(PixelRect* rects, int32 count);

} // namespace BPrivate

#endif // _X11_REQUEST_BANDS_H
