#ifndef _PLATFORM_FILE_DESCRIPTOR_H
#define _PLATFORM_FILE_DESCRIPTOR_H

#include <utility>

namespace BPrivate {

// Owns one open descriptor of the host and closes it when it goes, on every
// path. Moving hands the descriptor on; -1 stands for none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fFd(fd) {}
    ~FileDescriptor() { Reset(); }

    FileDescriptor(FileDescriptor&& other) noexcept : fFd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fFd; }
    bool IsValid() const { return fFd >= 0; }
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(fFd, -1); }
    // Closes the descriptor held, if any, and takes fd in its place.
    void Reset(int fd = -1);

private:
    int fFd = -1;
};

} // namespace BPrivate

#endif // _PLATFORM_FILE_DESCRIPTOR_H
