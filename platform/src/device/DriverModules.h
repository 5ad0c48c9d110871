#ifndef _PLATFORM_DRIVER_MODULES_H
#define _PLATFORM_DRIVER_MODULES_H

#include <drivers/DeviceDriver.h>

#include <string>
#include <vector>

namespace BPrivate {

// The folder of the platform library, where the modules it loads live: the
// drivers folder and the network module.
std::string PlatformFolder();

// The driver modules of the drivers folder beside the platform library,
// loaded on the first call and kept until the process ends, in the order of
// their file names.
const std::vector<const sorvane_driver_module*>& DriverModules();

} // namespace BPrivate

#endif // _PLATFORM_DRIVER_MODULES_H
