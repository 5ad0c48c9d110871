/*
 * Finds the driver module for a device path on each call anew, asking the installed resolver first
 * and then the driver modules in list order.
 */
#include "device/DeviceTable.h"

#include "device/DriverModules.h"

#include <atomic>
#include <cstring>

namespace BPrivate {

namespace {

std::atomic<DeviceResolver> sResolver{nullptr};

bool Publishes(const sorvane_driver_module* module, const char* path, const char* machine) {
    // A null list publishes nothing, like one holding only its terminator.
    for (const char* const* published = module->published_paths(machine);
         published != nullptr && *published != nullptr; published++) {
        if (strcmp(*published, path) == 0)
            return true;
    }
    return false;
}

} // namespace

void SetDeviceResolver(DeviceResolver resolver) {
    sResolver.store(resolver, std::memory_order_release);
}

const sorvane_driver_module* FindDeviceModule(const char* path, const char* machine) {
    // Loaded once, so a concurrent reset cannot null it between test and call. It is not told the
    // machine, so its answer holds for every one.
    if (const DeviceResolver resolver = sResolver.load(std::memory_order_acquire)) {
        if (const sorvane_driver_module* module = resolver(path))
            return module;
    }
    for (const sorvane_driver_module* module : DriverModules()) {
        if (Publishes(module, path, machine))
            return module;
    }
    return nullptr;
}

} // namespace BPrivate
