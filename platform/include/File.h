#ifndef _FILE_H
#define _FILE_H

#include <SupportDefs.h>

#include <sys/types.h>

// Open modes. These are the platform's own values; BFile turns them into the
// host's flags. An access mode (the low two bits) combines with the flags.
enum : uint32 {
    B_READ_ONLY = 0x0000,
    B_WRITE_ONLY = 0x0001,
    B_READ_WRITE = 0x0002,
    B_FAIL_IF_EXISTS = 0x0100,
    B_CREATE_FILE = 0x0200,
    B_ERASE_FILE = 0x0400,
    B_OPEN_AT_END = 0x0800,
};

namespace BPrivate {
class OpenDevice;
}

// A file, or a device a driver publishes under /dev. A device read goes to its
// driver, which is told the current position; a file read goes to the file.
// Opening never waits, whatever the path holds (a FIFO, a device of the
// host); IsFile tells a regular file from the rest.
class BFile {
public:
    BFile();
    BFile(const char* path, uint32 openMode);
    virtual ~BFile();

    BFile(const BFile&) = delete;
    BFile& operator=(const BFile&) = delete;

    status_t SetTo(const char* path, uint32 openMode);
    void Unset();
    status_t InitCheck() const;
    // True when the open object is a regular file, not a device, a FIFO or a
    // socket.
    bool IsFile() const;

    // The bytes moved, or a negative status.
    ssize_t Read(void* buffer, size_t size);
    ssize_t Write(const void* buffer, size_t size);

private:
    status_t fStatus;
    int fFd;
    bool fIsFile;
    BPrivate::OpenDevice* fDevice;
};

#endif // _FILE_H
