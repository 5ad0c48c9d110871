#ifndef _PLATFORM_OPEN_DEVICE_H
#define _PLATFORM_OPEN_DEVICE_H

#include <SupportDefs.h>
#include <drivers/DeviceDriver.h>

namespace BPrivate {

// A device path opened through its driver: the module that serves it, the
// driver's cookie and the caller's file position.
class OpenDevice {
public:
    // Opens path when the device resolver or a driver module serves it. Returns
    // B_NAME_NOT_FOUND when nobody does, so the caller opens the file system's
    // entry instead; any other failure is the driver's answer.
    static status_t Open(const char* path, uint32 openMode, OpenDevice** device);
    ~OpenDevice();

    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;

    ssize_t Read(void* buffer, size_t size);

private:
    OpenDevice(const sorvane_driver_module* module, void* cookie);

    const sorvane_driver_module* fModule;
    void* fCookie;
    int64 fPosition;
};

} // namespace BPrivate

#endif // _PLATFORM_OPEN_DEVICE_H
