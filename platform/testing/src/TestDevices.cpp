/*
 * Keeps a table of test devices by path and serves them through one driver module. The resolver
 * picks that module for a published path; TestOpen then looks the path up again and hands out the
 * device as the cookie, which reads and closes use without the table. One mutex guards the table,
 * but is not held during calls into a device.
 */
#include <testing/TestDevices.h>

#include "device/DeviceTable.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace BPrivate::Testing {

namespace {

std::mutex sTestDevicesLock;
// The transparent comparison lets find take a C string without building a std::string.
std::map<std::string, TestDevice*, std::less<>> sTestDevices;

const char* const kNoPaths[] = {nullptr};

// Test devices are found by the resolver, so this module publishes nothing
// of its own. They serve whichever machine a program watches.
const char* const* TestPublishedPaths(const char*) {
    return kNoPaths;
}

status_t TestOpen(const char* path, uint32 openMode, const char*, void** cookie) {
    TestDevice* device;
    {
        std::lock_guard<std::mutex> lock(sTestDevicesLock);
        auto found = sTestDevices.find(path);
        // The path may have been unpublished since the resolver found it.
        if (found == sTestDevices.end())
            return B_ENTRY_NOT_FOUND;
        device = found->second;
    }
    // Called with the lock released, so a device's Open may itself publish or unpublish.
    status_t status = device->Open(openMode);
    if (status == B_OK)
        *cookie = device;
    return status;
}

ssize_t TestRead(void* cookie, int64 position, void* buffer, size_t size) {
    return static_cast<TestDevice*>(cookie)->Read(position, buffer, size);
}

void TestClose(void* cookie) {
    static_cast<TestDevice*>(cookie)->Close();
}

const sorvane_driver_module kTestModule = {
    SORVANE_DRIVER_ABI, "test devices", TestPublishedPaths, TestOpen, TestRead, TestClose,
};

const sorvane_driver_module* ResolveTestDevice(const char* path) {
    std::lock_guard<std::mutex> lock(sTestDevicesLock);
    return sTestDevices.find(path) != sTestDevices.end() ? &kTestModule : nullptr;
}

} // namespace

status_t TestDevice::Open(uint32) {
    return B_OK;
}

void TestDevice::Close() {}

status_t PublishTestDevice(const char* path, TestDevice* device) {
    if (path == nullptr || device == nullptr || strncmp(path, "/dev/", 5) != 0)
        return B_BAD_VALUE;
    SetDeviceResolver(ResolveTestDevice);
    std::lock_guard<std::mutex> lock(sTestDevicesLock);
    sTestDevices[path] = device;
    return B_OK;
}

void UnpublishTestDevice(const char* path) {
    std::lock_guard<std::mutex> lock(sTestDevicesLock);
    // Files already open still reach the device through their cookie. An unknown path changes
    // nothing.
    if (path != nullptr)
        sTestDevices.erase(path);
}

} // namespace BPrivate::Testing
