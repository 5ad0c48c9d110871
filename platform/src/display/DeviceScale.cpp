/*
 * Picks a whole-number display scale: a plain number in gdkScale wins, otherwise xftDpi is used,
 * otherwise 1.
 */
#include "display/DeviceScale.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace BPrivate {

namespace {

// Clamps before converting, since a double outside int32's range has no defined conversion.
int32 Clamped(double scale) {
    return int32(std::clamp(scale, 1.0, double(kMaxDeviceScale)));
}

} // namespace

int32 ChooseDeviceScale(const char* gdkScale, const char* xftDpi) {
    // Requires a leading digit because strtoul also accepts blanks and signs.
    if (gdkScale != nullptr && *gdkScale >= '0' && *gdkScale <= '9') {
        char* end;
        errno = 0;
        const unsigned long scale = strtoul(gdkScale, &end, 10);
        if (*end == '\0')
            return Clamped(errno == ERANGE ? double(kMaxDeviceScale) : double(scale));
    }
    if (xftDpi != nullptr && *xftDpi != '\0') {
        char* end;
        const double dpi = strtod(xftDpi, &end);
        // The resource's value may carry the blanks around it.
        while (*end == ' ' || *end == '\t')
            end++;
        if (*end == '\0' && std::isfinite(dpi) && dpi > 0)
            return Clamped(std::floor(dpi / 96.0 + 0.5));
    }
    return 1;
}

} // namespace BPrivate
