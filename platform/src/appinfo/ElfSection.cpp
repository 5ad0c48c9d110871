/*
 * Finds one section of an ELF image by name and copies it out. ReadElfSection checks the
 * identification bytes and picks the 32- or 64-bit layout; ReadSection then goes from the file
 * header to the section table, from there to the names table, and at last to the matching section.
 * All reads pass through ByteSource, so files and memory share one parser. Sizes taken from the
 * image are checked before memory is allocated for them.
 */
#include "appinfo/ElfSection.h"

#include "storage/Syscall.h"

#include <cstring>
#include <elf.h>
#include <new>

namespace BPrivate {

namespace {

// The section names table is a few hundred bytes in any real image.
constexpr uint64 kMaxNamesSize = 64 * 1024;

// Subtracts instead of adding, as offset + size could wrap around. With a total of 100, offset 90
// takes size 10 but not 11; offset 101 fails the first test, which keeps the subtraction from
// wrapping.
bool InRange(uint64 offset, uint64 size, uint64 total) {
    return offset <= total && size <= total - offset;
}

// Copies raw bytes, so fields come out in the host's byte order; the ELFDATA2LSB test in
// ReadElfSection matches that on a little-endian host.
template <typename T>
status_t ReadStruct(const ByteSource& source, uint64 offset, T* value) {
    return source.ReadAt(offset, {reinterpret_cast<uint8*>(value), sizeof(T)});
}

template <typename Ehdr, typename Shdr>
status_t ReadSection(const ByteSource& source, const char* name, size_t maxSize,
                     std::vector<uint8>* contents) {
    Ehdr header;
    if (ReadStruct(source, 0, &header) != B_OK)
        return B_BAD_TYPE;
    if (header.e_shoff == 0)
        return B_NAME_NOT_FOUND;
    // The table is stepped through in units of sizeof(Shdr), which is right only if the image uses
    // the same entry size.
    if (header.e_shentsize != sizeof(Shdr))
        return B_BAD_DATA;

    // Index 0 may be asked for before the table's range is known to be good, since ReadAt refuses
    // what lies outside the source.
    auto sectionHeader = [&](uint64 index, Shdr* section) -> status_t {
        return ReadStruct(source, header.e_shoff + index * sizeof(Shdr), section);
    };

    // With 0xff00 sections or more the real count and the names table's index
    // move into the first section header.
    uint64 count = header.e_shnum;
    uint64 namesIndex = header.e_shstrndx;
    if (count == 0 || namesIndex == SHN_XINDEX) {
        Shdr first;
        if (sectionHeader(0, &first) != B_OK)
            return B_BAD_DATA;
        if (count == 0)
            count = first.sh_size;
        if (namesIndex == SHN_XINDEX)
            namesIndex = first.sh_link;
    }
    // The division comes first because the product could wrap: 2^58 headers of 64 bytes come to 0
    // in 64 bits and would pass InRange. A count still at 0 fails the last test, as no names index
    // is below it.
    if (count > source.Size() / sizeof(Shdr) ||
        !InRange(header.e_shoff, count * sizeof(Shdr), source.Size()) || namesIndex >= count)
        return B_BAD_DATA;

    Shdr namesHeader;
    if (sectionHeader(namesIndex, &namesHeader) != B_OK || namesHeader.sh_type != SHT_STRTAB ||
        namesHeader.sh_size > kMaxNamesSize ||
        !InRange(namesHeader.sh_offset, namesHeader.sh_size, source.Size()))
        return B_BAD_DATA;
    std::vector<uint8> names(namesHeader.sh_size);
    if (source.ReadAt(namesHeader.sh_offset, names) != B_OK)
        return B_BAD_DATA;

    // Comparing nameLength + 1 bytes includes the NUL, so looking for ".abc" compares 5 bytes and
    // does not accept ".abcd". The first match decides.
    size_t nameLength = std::strlen(name);
    for (uint64 index = 0; index < count; index++) {
        Shdr section;
        if (sectionHeader(index, &section) != B_OK)
            return B_BAD_DATA;
        // The name must end inside the table, right after the text we want.
        if (section.sh_name >= names.size() || names.size() - section.sh_name <= nameLength ||
            std::memcmp(&names[section.sh_name], name, nameLength + 1) != 0)
            continue;
        // An SHT_NOBITS section occupies no bytes in the file, so its offset and size describe
        // nothing that could be read.
        if (section.sh_type == SHT_NOBITS || section.sh_size > maxSize ||
            !InRange(section.sh_offset, section.sh_size, source.Size()))
            return B_BAD_DATA;
        contents->resize(section.sh_size);
        return source.ReadAt(section.sh_offset, *contents) == B_OK ? B_OK : B_BAD_DATA;
    }
    return B_NAME_NOT_FOUND;
}

} // namespace

status_t MemorySource::ReadAt(uint64 offset, std::span<uint8> bytes) const {
    if (!InRange(offset, bytes.size(), fBytes.size()))
        return B_BAD_DATA;
    std::memcpy(bytes.data(), fBytes.data() + offset, bytes.size());
    return B_OK;
}

// The range is judged by the size given at construction, so bytes appended to the file later stay
// out of reach.
status_t FileSource::ReadAt(uint64 offset, std::span<uint8> bytes) const {
    if (!InRange(offset, bytes.size(), fSize))
        return B_BAD_DATA;
    // One read may deliver less than asked. If 100 bytes at offset 40 yield 60, the next round
    // asks for 40 at offset 100.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            Syscall::ReadAt(fFd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (got < 0)
            return static_cast<status_t>(got);
        // The file shrank under us.
        if (got == 0)
            return B_BAD_DATA;
        done += size_t(got);
    }
    return B_OK;
}

status_t ReadElfSection(const ByteSource& source, const char* name, size_t maxSize,
                        std::vector<uint8>* contents) {
    // These bytes are laid out alike in both classes, so they can be read before the header type
    // is chosen.
    unsigned char ident[EI_NIDENT];
    if (source.ReadAt(0, ident) != B_OK || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB)
        return B_BAD_TYPE;
    try {
        if (ident[EI_CLASS] == ELFCLASS64)
            return ReadSection<Elf64_Ehdr, Elf64_Shdr>(source, name, maxSize, contents);
        if (ident[EI_CLASS] == ELFCLASS32)
            return ReadSection<Elf32_Ehdr, Elf32_Shdr>(source, name, maxSize, contents);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_BAD_TYPE;
}

} // namespace BPrivate
