#ifndef _PLATFORM_DEVICE_TABLE_H
#define _PLATFORM_DEVICE_TABLE_H

#include <drivers/DeviceDriver.h>

namespace BPrivate {

// The module that serves path now: the test devices' module when a test
// published it, otherwise the first driver module that publishes it, or NULL.
// Loads the driver modules on its first call.
const sorvane_driver_module* FindDeviceModule(const char* path);

} // namespace BPrivate

#endif // _PLATFORM_DEVICE_TABLE_H
