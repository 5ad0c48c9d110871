#ifndef _PLATFORM_ERRORS_H
#define _PLATFORM_ERRORS_H

#include <SupportDefs.h>

namespace BPrivate {

// The status for a host errno value; B_ERROR for one the platform does not name.
status_t StatusForErrno(int error);

} // namespace BPrivate

#endif // _PLATFORM_ERRORS_H
