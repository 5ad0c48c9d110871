#include "device/OpenDevice.h"

#include "device/DeviceTable.h"
#include "remote/WatchedMachine.h"

#include <DeviceAccess.h>

#include <atomic>
#include <new>

namespace {

std::atomic<bool> sLookOnly{false};

} // namespace

void open_devices_look_only() {
    sLookOnly.store(true, std::memory_order_relaxed);
}

namespace BPrivate {

status_t OpenDevice::Open(const char* path, uint32 openMode, OpenDevice** device) {
    RemoteHost* host;
    if (status_t status = CurrentHost(&host); status != B_OK)
        return status;
    const char* machine = host != nullptr ? host->Key() : nullptr;
    const sorvane_driver_module* module = FindDeviceModule(path, machine);
    if (module == nullptr)
        return B_NAME_NOT_FOUND;
    if (sLookOnly.load(std::memory_order_relaxed))
        openMode |= SORVANE_OPEN_LOOK_ONLY;
    void* cookie = nullptr;
    status_t status = module->open(path, openMode, machine, &cookie);
    if (status != B_OK)
        return status;
    *device = new (std::nothrow) OpenDevice(module, cookie);
    if (*device == nullptr) {
        module->close(cookie);
        return B_NO_MEMORY;
    }
    return B_OK;
}

OpenDevice::OpenDevice(const sorvane_driver_module* module, void* cookie)
    : fModule(module), fCookie(cookie), fPosition(0) {}

OpenDevice::~OpenDevice() {
    fModule->close(fCookie);
}

ssize_t OpenDevice::Read(void* buffer, size_t size) {
    ssize_t result = fModule->read(fCookie, fPosition, buffer, size);
    // Errors are negative and would move the position backwards; only bytes really read advance
    // it.
    if (result > 0)
        fPosition += result;
    return result;
}

} // namespace BPrivate
