#include "device/DeviceTable.h"

#include "device/DriverModules.h"

#include <testing/TestDevices.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace BPrivate {

namespace {

std::mutex sTestDevicesLock;
std::map<std::string, Testing::TestDevice*, std::less<>> sTestDevices;

const char* const kNoPaths[] = {nullptr};

// Test devices are looked up by path in FindDeviceModule, so this module
// publishes nothing of its own.
const char* const* TestPublishedPaths() {
    return kNoPaths;
}

status_t TestOpen(const char* path, uint32 openMode, void** cookie) {
    Testing::TestDevice* device;
    {
        std::lock_guard<std::mutex> lock(sTestDevicesLock);
        auto found = sTestDevices.find(path);
        if (found == sTestDevices.end())
            return B_ENTRY_NOT_FOUND;
        device = found->second;
    }
    status_t status = device->Open(openMode);
    if (status == B_OK)
        *cookie = device;
    return status;
}

ssize_t TestRead(void* cookie, int64 position, void* buffer, size_t size) {
    return static_cast<Testing::TestDevice*>(cookie)->Read(position, buffer, size);
}

void TestClose(void* cookie) {
    static_cast<Testing::TestDevice*>(cookie)->Close();
}

const sorvane_driver_module kTestModule = {
    SORVANE_DRIVER_ABI, "test devices", TestPublishedPaths, TestOpen, TestRead, TestClose,
};

bool Publishes(const sorvane_driver_module* module, const char* path) {
    for (const char* const* published = module->published_paths();
         published != nullptr && *published != nullptr; published++) {
        if (strcmp(*published, path) == 0)
            return true;
    }
    return false;
}

} // namespace

const sorvane_driver_module* FindDeviceModule(const char* path) {
    {
        std::lock_guard<std::mutex> lock(sTestDevicesLock);
        if (sTestDevices.find(path) != sTestDevices.end())
            return &kTestModule;
    }
    for (const sorvane_driver_module* module : DriverModules()) {
        if (Publishes(module, path))
            return module;
    }
    return nullptr;
}

namespace Testing {

status_t TestDevice::Open(uint32) {
    return B_OK;
}

void TestDevice::Close() {}

status_t PublishTestDevice(const char* path, TestDevice* device) {
    if (path == nullptr || device == nullptr || strncmp(path, "/dev/", 5) != 0)
        return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(sTestDevicesLock);
    sTestDevices[path] = device;
    return B_OK;
}

void UnpublishTestDevice(const char* path) {
    std::lock_guard<std::mutex> lock(sTestDevicesLock);
    if (path != nullptr)
        sTestDevices.erase(path);
}

} // namespace Testing

} // namespace BPrivate
