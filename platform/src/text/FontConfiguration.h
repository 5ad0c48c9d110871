#ifndef _PRIVATE_TEXT_FONT_CONFIGURATION_H
#define _PRIVATE_TEXT_FONT_CONFIGURATION_H

#include <fontconfig/fontconfig.h>

namespace BPrivate {

// Fontconfig's configuration and font set, as its own initialisation builds
// them for matching, or null. The caller destroys it.
FcConfig* LoadFontConfiguration();

} // namespace BPrivate

#endif // _PRIVATE_TEXT_FONT_CONFIGURATION_H
