#ifndef _PLATFORM_DEVICE_TABLE_H
#define _PLATFORM_DEVICE_TABLE_H

#include <drivers/DeviceDriver.h>

namespace BPrivate {

// Finds the module for a path before the driver modules are asked, for a
// process that serves devices of its own: the module that serves path, or
// NULL to leave the path to the driver modules.
typedef const sorvane_driver_module* (*DeviceResolver)(const char* path);
// NULL removes the resolver. Safe from any thread.
void SetDeviceResolver(DeviceResolver resolver);

// The module that serves path now for machine (NULL for this one): the
// resolver's when it has one, otherwise the first driver module that
// publishes it, or NULL. Loads the driver modules on its first call.
const sorvane_driver_module* FindDeviceModule(const char* path, const char* machine);

} // namespace BPrivate

#endif // _PLATFORM_DEVICE_TABLE_H
