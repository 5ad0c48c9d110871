#ifndef _DEVICE_SCALE_H
#define _DEVICE_SCALE_H

#include <SupportDefs.h>

namespace BPrivate {

inline constexpr int32 kMaxDeviceScale = 4;

// The whole number of device pixels per logical pixel, 1 to 4, chosen the way
// users already tell their toolkits: GDK_SCALE when it holds a whole number;
// else the X resource Xft.dpi over 96, rounded to the nearest with halves up
// (144 and 192 give 2, 288 gives 3); else 1. Either text may be null.
int32 ChooseDeviceScale(const char* gdkScale, const char* xftDpi);

} // namespace BPrivate

#endif // _DEVICE_SCALE_H
