// The reader on damaged executables: each truncation, flipped bytes and
// headers that lie. Every case must come back as a status; the sanitizer
// build shows any read outside the bytes.

#include "TestAttributes.h"

#include <AppFileInfo.h>

#include "appinfo/AppAttributeData.h"
#include "appinfo/ElfSection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

using namespace BPrivate;

namespace {

std::vector<uint8> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators hand over the bytes as they are, whereas formatted reading would
    // skip whitespace. A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the same two steps for every damaged image: find the section, then decode it. The first
// failure is returned, so B_BAD_DATA can come from either step, and data is not passed to the
// decoder when the section cannot be read.
status_t ReadAttributes(std::span<const uint8> bytes, AppAttributeData* data) {
    MemorySource source(bytes);
    std::vector<uint8> section;
    if (status_t status = ReadElfSection(source, AppAttributeFormat::kSectionName,
                                         AppAttributeFormat::kMaxSize, &section);
        status != B_OK)
        return status;
    return DecodeAppAttributes(section, data);
}

// Where the parts that matter lie in this test program's own image.
struct Layout {
    std::vector<uint8> image;
    Elf64_Ehdr header;
    // Zero means not found. Index 0 is the reserved null section in ELF, so it cannot be the
    // attribute section.
    size_t sectionIndex = 0;
    // Filled in only when the section is found; check sectionIndex first.
    Elf64_Shdr section;
    Elf64_Shdr names;
};

// Parses the running program with plain offsets and no bounds checks, independently of the reader
// under test. That suits an image the system has just loaded, but not a damaged one.
Layout OwnLayout() {
    Layout layout;
    layout.image = ReadFile("/proc/self/exe");
    std::memcpy(&layout.header, layout.image.data(), sizeof(layout.header));
    auto sectionAt = [&](size_t index) {
        Elf64_Shdr section;
        // Copies the header out, since its place in the byte vector need not be aligned for the
        // struct.
        std::memcpy(&section, &layout.image[layout.header.e_shoff + index * sizeof(section)],
                    sizeof(section));
        return section;
    };
    // Must come before the loop, which adds each section's sh_name to the file offset of this name
    // table.
    layout.names = sectionAt(layout.header.e_shstrndx);
    for (size_t i = 0; i < layout.header.e_shnum; i++) {
        Elf64_Shdr section = sectionAt(i);
        const char* name =
            reinterpret_cast<const char*>(&layout.image[layout.names.sh_offset + section.sh_name]);
        if (std::strcmp(name, AppAttributeFormat::kSectionName) == 0) {
            layout.sectionIndex = i;
            layout.section = section;
        }
    }
    return layout;
}

class DamagedFile : public testing::Test {
protected:
    // The image is read once for the whole suite. Tests get it as const through L() and copy it
    // before changing bytes, so they do not affect one another.
    static void SetUpTestSuite() { sLayout = new Layout(OwnLayout()); }
    static void TearDownTestSuite() { delete sLayout; }

    static const Layout& L() { return *sLayout; }
    // The place of a section header in the intact image. Tests that patch headers keep using it,
    // even after changing e_shoff in their copy.
    size_t SectionHeaderOffset(size_t index) const {
        return L().header.e_shoff + index * sizeof(Elf64_Shdr);
    }

    static Layout* sLayout;
};

Layout* DamagedFile::sLayout = nullptr;

TEST_F(DamagedFile, TheIntactImageReads) {
    // The other tests of this fixture take offsets from the layout, and these mean nothing if the
    // section was not found.
    ASSERT_NE(L().sectionIndex, 0u) << "the test program carries no attribute section";
    AppAttributeData data;
    ASSERT_EQ(ReadAttributes(L().image, &data), B_OK);
    EXPECT_EQ(data.signature, kTestAttributes.signature);
}

TEST_F(DamagedFile, EveryTruncationOfTheSectionOrTheHeadersIsAnError) {
    // The upper bounds are exclusive, so the + 1 adds the cut just behind the last byte of a
    // section. That cut must fail as well, because it removes the section headers further on. The
    // last range expects the header table to end the image; bytes after the table could be cut
    // without any error.
    struct Range {
        const char* name;
        size_t from, to;
    } ranges[] = {
        {"ELF header", 0, sizeof(Elf64_Ehdr)},
        {"attribute section", L().section.sh_offset,
         L().section.sh_offset + L().section.sh_size + 1},
        {"section names", L().names.sh_offset, L().names.sh_offset + L().names.sh_size + 1},
        {"section headers", L().header.e_shoff, L().image.size()},
    };
    for (const Range& range : ranges) {
        // The second condition leaves out the full length, which reads correctly and would be
        // reported as a failure.
        for (size_t length = range.from; length < range.to && length < L().image.size(); length++) {
            AppAttributeData data;
            status_t status = ReadAttributes(std::span(L().image).first(length), &data);
            if (status == B_OK)
                ADD_FAILURE() << range.name << ": truncated to " << length << " bytes reads";
        }
    }
}

TEST_F(DamagedFile, TruncatedFilesOnDiskGiveAnError) {
    std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "appinfo-truncated";
    // An empty file, less than the 4-byte ELF magic, one byte short of the ELF header, the middle
    // of the attribute section, and all but the last byte.
    size_t cut[] = {0, 3, sizeof(Elf64_Ehdr) - 1, L().section.sh_offset + L().section.sh_size / 2,
                    L().image.size() - 1};
    for (size_t length : cut) {
        SCOPED_TRACE(testing::Message() << "truncated to " << length << " bytes");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before BAppFileInfo opens it. Truncating drops what the previous, shorter or longer,
        // case left behind.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(L().image.data()), std::streamsize(length));
        BAppFileInfo info(path.c_str());
        // Asks only for some error, because the status depends on where the cut falls.
        EXPECT_NE(info.InitCheck(), B_OK);
    }
    std::filesystem::remove(path);
}

// A flipped byte of the section either leaves well-formed attributes or is
// found; the texts that come back always end inside their limits.
TEST_F(DamagedFile, FlippedSectionBytesNeverGiveMalformedAttributes) {
    std::vector<uint8> image = L().image;
    // Flips all bits, the lowest or the highest. A length byte of 0x04 becomes 0xfb, 0x05 or 0x84:
    // far off, off by one, or large.
    for (uint8 mask : {uint8(0xff), uint8(0x01), uint8(0x80)}) {
        for (size_t i = 0; i < L().section.sh_size; i++) {
            uint8& byte = image[L().section.sh_offset + i];
            byte ^= mask;
            AppAttributeData data;
            status_t status = ReadAttributes(image, &data);
            // Undone at once, before any check can continue or return, so the next pass again
            // starts from an image with a single damaged byte.
            byte ^= mask;
            // The ELF headers are untouched, so the section is still found and the only error left
            // is one from the decoder.
            if (status != B_OK && status != B_BAD_DATA) {
                ADD_FAILURE() << "byte " << i << " ^ " << int(mask) << ": status " << status;
                continue;
            }
            if (status == B_OK) {
                // Strictly less, which leaves room for the NUL in a buffer of B_MIME_TYPE_LENGTH
                // bytes.
                EXPECT_LT(data.signature.size(), B_MIME_TYPE_LENGTH);
                EXPECT_LT(std::strlen(data.version.short_info), sizeof(data.version.short_info));
                EXPECT_LT(std::strlen(data.version.long_info), sizeof(data.version.long_info));
                // Each index must lie inside its palette, because drawing looks colours up by it.
                for (const AppIcon* icon : {&data.largeIcon, &data.smallIcon}) {
                    for (uint8 index : icon->pixels)
                        ASSERT_LT(index, icon->palette.size()) << "byte " << i;
                }
            }
        }
    }
}

TEST_F(DamagedFile, FlippedHeaderBytesNeverCrash) {
    std::vector<uint8> image = L().image;
    // The first section header is included because ELF can keep the real section count there, in
    // sh_size, when e_shnum is 0.
    struct Range {
        const char* name;
        size_t offset, size;
    } ranges[] = {
        {"ELF header", 0, sizeof(Elf64_Ehdr)},
        {"attribute section header", SectionHeaderOffset(L().sectionIndex), sizeof(Elf64_Shdr)},
        {"names section header", SectionHeaderOffset(L().header.e_shstrndx), sizeof(Elf64_Shdr)},
        {"first section header", SectionHeaderOffset(0), sizeof(Elf64_Shdr)},
    };
    for (const Range& range : ranges) {
        for (size_t i = range.offset; i < range.offset + range.size; i++) {
            for (uint8 mask : {uint8(0xff), uint8(0x01), uint8(0x80)}) {
                image[i] ^= mask;
                AppAttributeData data;
                status_t status = ReadAttributes(image, &data);
                image[i] ^= mask;
                // Header damage has more outcomes than section damage: a changed magic gives
                // B_BAD_TYPE, and a lost section or name gives B_NAME_NOT_FOUND. B_OK is also
                // allowed, since some header fields do not matter for finding the section.
                if (status != B_OK && status != B_BAD_DATA && status != B_BAD_TYPE &&
                    status != B_NAME_NOT_FOUND)
                    ADD_FAILURE() << range.name << " byte " << i << ": status " << status;
            }
        }
    }
}

// Headers that lie about where things are, each with the status it earns.
TEST_F(DamagedFile, LyingHeadersAreRefused) {
    using Patch = std::function<void(Elf64_Ehdr&, Elf64_Shdr & attrs, Elf64_Shdr & first)>;
    // Each patch changes one thing and leaves the rest intact, so the status belongs to that lie.
    // Offsets close to the 64-bit maximum, such as ~0 - 10, wrap to a small number once a size is
    // added, so a bounds check on the plain sum would accept them. The header size of 40 is that
    // of a 32-bit section header in a 64-bit image.
    struct Case {
        const char* name;
        Patch patch;
        status_t status;
    } cases[] = {
        {"section headers past the end",
         [](Elf64_Ehdr& h, Elf64_Shdr&, Elf64_Shdr&) { h.e_shoff = ~uint64(0) - 10; }, B_BAD_DATA},
        {"header count that overflows the table size",
         [](Elf64_Ehdr& h, Elf64_Shdr&, Elf64_Shdr&) { h.e_shnum = 0xffff; }, B_BAD_DATA},
        {"wrong section header size",
         [](Elf64_Ehdr& h, Elf64_Shdr&, Elf64_Shdr&) { h.e_shentsize = 40; }, B_BAD_DATA},
        {"names index past the count",
         [](Elf64_Ehdr& h, Elf64_Shdr&, Elf64_Shdr&) { h.e_shstrndx = h.e_shnum; }, B_BAD_DATA},
        {"extended count far too large",
         [](Elf64_Ehdr& h, Elf64_Shdr&, Elf64_Shdr& first) {
             // With e_shnum at 0 the count is taken from the first section header. 2^60 headers of
             // 64 bytes make 2^66, which wraps to 0 in 64 bits, so the count must be bounded
             // before it is multiplied.
             h.e_shnum = 0;
             first.sh_size = uint64(1) << 60;
         },
         B_BAD_DATA},
        {"section past the end",
         [](Elf64_Ehdr&, Elf64_Shdr& attrs, Elf64_Shdr&) { attrs.sh_offset = ~uint64(0) - 4; },
         B_BAD_DATA},
        {"section larger than any attributes",
         [](Elf64_Ehdr&, Elf64_Shdr& attrs, Elf64_Shdr&) {
             // One byte over the limit that ReadAttributes passes, so the size is refused even
             // where the file has that many bytes.
             attrs.sh_size = AppAttributeFormat::kMaxSize + 1;
         },
         B_BAD_DATA},
        {"section without contents",
         [](Elf64_Ehdr&, Elf64_Shdr& attrs, Elf64_Shdr&) { attrs.sh_type = SHT_NOBITS; },
         B_BAD_DATA},
        {"section name outside the names",
         [](Elf64_Ehdr&, Elf64_Shdr& attrs, Elf64_Shdr&) { attrs.sh_name = 0xfffffff0; },
         B_NAME_NOT_FOUND},
        {"not an ELF image",
         [](Elf64_Ehdr& h, Elf64_Shdr&, Elf64_Shdr&) { h.e_ident[EI_MAG1] = 'X'; }, B_BAD_TYPE},
        {"big-endian image",
         [](Elf64_Ehdr& h, Elf64_Shdr&, Elf64_Shdr&) { h.e_ident[EI_DATA] = ELFDATA2MSB; },
         B_BAD_TYPE},
        {"unknown class", [](Elf64_Ehdr& h, Elf64_Shdr&, Elf64_Shdr&) { h.e_ident[EI_CLASS] = 7; },
         B_BAD_TYPE},
        {"no section headers", [](Elf64_Ehdr& h, Elf64_Shdr&, Elf64_Shdr&) { h.e_shoff = 0; },
         B_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8> image = L().image;
        Elf64_Ehdr header;
        Elf64_Shdr attrs, first;
        std::memcpy(&header, image.data(), sizeof(header));
        // The patches work on copies of the structs, which are written back below to their
        // original places. A patch to e_shoff therefore changes where the reader looks, not where
        // these headers lie.
        std::memcpy(&attrs, &image[SectionHeaderOffset(L().sectionIndex)], sizeof(attrs));
        std::memcpy(&first, &image[SectionHeaderOffset(0)], sizeof(first));
        c.patch(header, attrs, first);
        std::memcpy(&image[SectionHeaderOffset(L().sectionIndex)], &attrs, sizeof(attrs));
        std::memcpy(&image[SectionHeaderOffset(0)], &first, sizeof(first));
        std::memcpy(image.data(), &header, sizeof(header));
        AppAttributeData data;
        EXPECT_EQ(ReadAttributes(image, &data), c.status);
    }
}

// A tiny image of either class: the null section, the names and the
// attributes, as a linker of that class lays them out.
template <typename Ehdr, typename Shdr>
std::vector<uint8> TinyImage(std::span<const uint8> attributes, unsigned char elfClass) {
    // Offset 0 is the empty name of the null section, ".shstrtab" starts at 1, and its 9
    // characters and NUL put the attribute section's name at 11. These are the sh_name values
    // below, so a change to this string must change them too. sizeof counts the final NUL, giving
    // 26.
    static const char kNames[] = "\0.shstrtab\0.sorvane.attrs";
    Ehdr header = {};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = elfClass;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_ehsize = sizeof(Ehdr);
    header.e_shentsize = sizeof(Shdr);
    header.e_shnum = 3;
    // Section 1 holds the names; the reader goes through this index to resolve sh_name.
    header.e_shstrndx = 1;
    // The parts follow each other without alignment gaps. In the 64-bit class the header takes 64
    // bytes, the names start at 64, the attributes at 64 + 26 = 90, and the section headers right
    // after them. The table can thus start at an odd offset, which a reader must cope with by
    // copying headers out.
    size_t namesOffset = sizeof(Ehdr);
    size_t attrsOffset = namesOffset + sizeof(kNames);
    header.e_shoff = attrsOffset + attributes.size();

    // Zeroed, so entry 0 is already a valid null section.
    Shdr sections[3] = {};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesOffset;
    sections[1].sh_size = sizeof(kNames);
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = attrsOffset;
    sections[2].sh_size = attributes.size();

    // The section headers come last, so the image ends where they end.
    std::vector<uint8> image(header.e_shoff + sizeof(sections));
    std::memcpy(image.data(), &header, sizeof(header));
    std::memcpy(&image[namesOffset], kNames, sizeof(kNames));
    std::memcpy(&image[attrsOffset], attributes.data(), attributes.size());
    std::memcpy(&image[header.e_shoff], sections, sizeof(sections));
    return image;
}

TEST(ElfSection, ReadsImagesOfBothClasses) {
    // Plain text serves as contents, because ReadElfSection returns the bytes without decoding
    // them. The terminating NUL is not part of the span.
    std::span<const uint8> attributes(reinterpret_cast<const uint8*>(kTestAttributes.signature),
                                      std::strlen(kTestAttributes.signature));
    struct Case {
        const char* name;
        std::vector<uint8> image;
    } cases[] = {
        {"32-bit", TinyImage<Elf32_Ehdr, Elf32_Shdr>(attributes, ELFCLASS32)},
        {"64-bit", TinyImage<Elf64_Ehdr, Elf64_Shdr>(attributes, ELFCLASS64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.image);
        std::vector<uint8> section;
        ASSERT_EQ(ReadElfSection(source, AppAttributeFormat::kSectionName, 1024, &section), B_OK);
        // The form with both ends also compares the lengths, so a section cut short or read too
        // far fails.
        EXPECT_TRUE(
            std::equal(section.begin(), section.end(), attributes.begin(), attributes.end()));
        // Names must match in full: neither a prefix of the stored name nor a longer name that
        // starts with it may find the section.
        EXPECT_EQ(ReadElfSection(source, ".sorvane.attr", 1024, &section), B_NAME_NOT_FOUND);
        EXPECT_EQ(ReadElfSection(source, ".sorvane.attrs.more", 1024, &section), B_NAME_NOT_FOUND);
        // A limit of 10 bytes is below the length of the signature text, so the section is refused
        // rather than cut to fit.
        EXPECT_EQ(ReadElfSection(source, AppAttributeFormat::kSectionName, 10, &section),
                  B_BAD_DATA);
    }
}

} // namespace
