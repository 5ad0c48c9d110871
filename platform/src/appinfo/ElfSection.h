#ifndef _PLATFORM_ELF_SECTION_H
#define _PLATFORM_ELF_SECTION_H

#include <SupportDefs.h>

#include <span>
#include <vector>

namespace BPrivate {

// Bytes at given offsets of a file, or of memory standing in for one.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64 Size() const = 0;
    // Fills all of `bytes` from `offset`; B_BAD_DATA when the range passes
    // the end.
    virtual status_t ReadAt(uint64 offset, std::span<uint8> bytes) const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8> bytes) : fBytes(bytes) {}
    uint64 Size() const override { return fBytes.size(); }
    status_t ReadAt(uint64 offset, std::span<uint8> bytes) const override;

private:
    std::span<const uint8> fBytes;
};

// An open file; the descriptor stays the caller's.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, uint64 size) : fFd(fd), fSize(size) {}
    uint64 Size() const override { return fSize; }
    status_t ReadAt(uint64 offset, std::span<uint8> bytes) const override;

private:
    int fFd;
    uint64 fSize;
};

// Copies the contents of the section called `name` out of the ELF image in
// `source` (32- or 64-bit, little-endian). Every header, offset and length
// is checked against the source: B_BAD_TYPE for a file that is not such an
// image, B_NAME_NOT_FOUND when the section is missing, B_BAD_DATA for a
// damaged image or a section larger than `maxSize`.
status_t ReadElfSection(const ByteSource& source, const char* name, size_t maxSize,
                        std::vector<uint8>* contents);

} // namespace BPrivate

#endif // _PLATFORM_ELF_SECTION_H
