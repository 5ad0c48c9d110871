#ifndef _TESTING_TEST_DEVICES_H
#define _TESTING_TEST_DEVICES_H

#include <SupportDefs.h>

#include <sys/types.h>

// Lets a test publish a device of its own under /dev, so that BFile on that
// path reaches the test's object. A published test device comes before every
// driver module.
namespace BPrivate::Testing {

class TestDevice {
public:
    virtual ~TestDevice() = default;

    // Answers an open of the published path; B_OK accepts it.
    virtual status_t Open(uint32 openMode);
    // Serves one read at the caller's file position: the bytes moved, or a
    // negative status.
    virtual ssize_t Read(int64 position, void* buffer, size_t size) = 0;
    virtual void Close();
};

// Serves device at path until it is unpublished. The caller keeps ownership,
// and the device must outlive every BFile opened on it. Publishing a path
// that is already published replaces its device for later opens.
status_t PublishTestDevice(const char* path, TestDevice* device);
void UnpublishTestDevice(const char* path);

} // namespace BPrivate::Testing

#endif // _TESTING_TEST_DEVICES_H
