/*
 * Decides which driver module serves a device path. The installed resolver goes first, then the
 * driver modules in their order. Nothing is remembered between calls, so a changed resolver or
 * published list counts from the next lookup.
 */
#include "device/DeviceTable.h"

#include "device/DriverModules.h"

#include <atomic>
#include <cstring>

namespace BPrivate {

namespace {

std::atomic<DeviceResolver> sResolver{nullptr};

bool Publishes(const sorvane_driver_module* module, const char* path) {
    // A null list publishes nothing; paths must match exactly.
    for (const char* const* published = module->published_paths();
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

const sorvane_driver_module* FindDeviceModule(const char* path) {
    // Loaded once, so the pointer tested is the one called even if another thread removes the
    // resolver meanwhile.
    if (const DeviceResolver resolver = sResolver.load(std::memory_order_acquire)) {
        if (const sorvane_driver_module* module = resolver(path))
            return module;
    }
    for (const sorvane_driver_module* module : DriverModules()) {
        if (Publishes(module, path))
            return module;
    }
    return nullptr;
}

} // namespace BPrivate
