/*
 * Tests DecodeAppAttributes directly on bytes, with no file or ELF image involved. The attributes
 * are encoded once at compile time; one test decodes them unchanged and compares the fields, the
 * other damages a copy in one way per case and expects a given status. The helpers find the place
 * to damage by walking the records, so the cases do not depend on fixed record offsets. They do
 * rely on the layout: a header, then records made of a tag, a payload length and a padded payload.
 */
#include "TestAttributes.h"

#include "appinfo/AppAttributeData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace BPrivate;
using namespace BPrivate::AppAttributeFormat;

namespace {

// The encoded size is a template argument, so it must be a constant expression, as must the
// attributes it is computed from.
constexpr auto kEncoded = Encode<EncodedSize(kTestAttributes)>(kTestAttributes);

using Bytes = std::vector<uint8>;

uint32 WordAt(const Bytes& bytes, size_t offset) {
    uint32 value;
    // Copied rather than read through a cast pointer, since an offset into a byte vector need not
    // suit a uint32.
    std::memcpy(&value, &bytes[offset], 4);
    return value;
}

void SetWord(Bytes& bytes, size_t offset, uint32 value) {
    std::memcpy(&bytes[offset], &value, 4);
}

// The offset of the first record with `tag`, its header included.
size_t RecordAt(const Bytes& bytes, uint32 tag) {
    size_t offset = kHeaderSize;
    // Ends only on a match, so the tag must be present and the lengths before it intact. Look up
    // an offset before damaging a length that the walk has to cross.
    while (WordAt(bytes, offset) != tag)
        offset += kRecordHeaderSize + Padded(WordAt(bytes, offset + 4));
    return offset;
}

size_t PayloadAt(const Bytes& bytes, uint32 tag) {
    return RecordAt(bytes, tag) + kRecordHeaderSize;
}

// The icon record of the given size.
size_t IconAt(const Bytes& bytes, uint32 size) {
    size_t offset = RecordAt(bytes, kIconTag);
    // The first payload byte is the icon's size. If it differs, the code steps over one record
    // without looking at its tag, so the two icon records must be adjacent.
    if (bytes[offset + kRecordHeaderSize] != size)
        offset += kRecordHeaderSize + Padded(WordAt(bytes, offset + 4));
    return offset + kRecordHeaderSize;
}

void Append(Bytes& bytes, std::span<const uint8> record) {
    bytes.insert(bytes.end(), record.begin(), record.end());
    // The word at offset 12 is the encoded size. Left at its old value, it would make the new
    // record count as padding after the data, and the case would test nothing.
    SetWord(bytes, 12, uint32(bytes.size()));
}

TEST(AttributeDecoding, GivesBackWhatWasDeclared) {
    AppAttributeData data;
    ASSERT_EQ(DecodeAppAttributes(kEncoded, &data), B_OK);
    EXPECT_EQ(data.signature, kTestAttributes.signature);
    EXPECT_EQ(data.flags, uint32(B_MULTIPLE_LAUNCH));
    EXPECT_EQ(data.version.minor, 65536u);
    EXPECT_EQ(data.version.variety, uint32(B_APPV_BETA));
    EXPECT_STREQ(data.version.long_info, kTestAttributes.version.long_info);
    ASSERT_EQ(data.supportedTypes.size(), 2u);
    EXPECT_EQ(data.supportedTypes[1], kTestAttributes.supportedTypes[1]);
    EXPECT_EQ(data.fileType, kTestAttributes.fileType);
    ASSERT_EQ(data.largeIcon.size, 32u);
    ASSERT_EQ(data.smallIcon.size, 16u);
    // Both nibbles of a byte, and the last pixel of each icon.
    EXPECT_EQ(data.largeIcon.pixels[0], 1);
    // Pixels are packed two to a byte in the encoding and come out as one palette index per
    // element.
    EXPECT_EQ(data.largeIcon.pixels[1], 2);
    EXPECT_EQ(data.largeIcon.pixels[14], 15);
    EXPECT_EQ(data.largeIcon.pixels[32 * 32 - 1], 15);
    EXPECT_EQ(data.smallIcon.pixels[1], 1);
    // Index 16 is the first pixel of the second row in an icon 16 pixels wide.
    EXPECT_EQ(data.smallIcon.pixels[16], 1);
    EXPECT_EQ(data.smallIcon.pixels[255], 1);
    EXPECT_EQ(data.largeIcon.palette[15], (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(data.smallIcon.palette[1], (rgb_color{50, 60, 70, 80}));
}

TEST(AttributeDecoding, ChecksEveryCountLengthAndText) {
    using Mutation = std::function<void(Bytes&)>;
    // Offsets inside a payload follow its fields. In the last case, 4 bytes of icon header and two
    // colours of 4 bytes precede the pixels, so 4 + 8 + 20 = 32 is the pixel byte at index 20. Its
    // new value 0x12 holds indexes 1 and 2, and a palette of two colours has no index 2.
    struct Case {
        const char* name;
        Mutation mutate;
        status_t status;
    } cases[] = {
        {"untouched", [](Bytes&) {}, B_OK},
        {"padding after the encoded size, as a linker may add",
         [](Bytes& b) { b.resize(b.size() + 32, 0); }, B_OK},
        {"a header and no records",
         [](Bytes& b) {
             b.resize(kHeaderSize);
             // Needed along with the resize, or the encoded size would reach past the bytes. The
             // case also shows that no record is mandatory.
             SetWord(b, 12, kHeaderSize);
         },
         B_OK},
        {"a record of an unknown tag is skipped",
         [](Bytes& b) {
             // The length says 3 while the payload takes 4 bytes: the pad byte is not counted, and
             // the decoder must skip it as well.
             const uint8 record[] = {'X', 'X', 'X', 'X', 3, 0, 0, 0, 1, 2, 3, 0};
             Append(b, record);
         },
         B_OK},
        {"nothing", [](Bytes& b) { b.clear(); }, B_BAD_DATA},
        {"shorter than the header", [](Bytes& b) { b.resize(kHeaderSize - 1); }, B_BAD_DATA},
        {"another magic", [](Bytes& b) { b[0] = 'X'; }, B_BAD_DATA},
        {"a later format", [](Bytes& b) { SetWord(b, 8, kFormatVersion + 1); }, B_BAD_DATA},
        {"encoded size past the bytes", [](Bytes& b) { SetWord(b, 12, uint32(b.size() + 4)); },
         B_BAD_DATA},
        {"encoded size inside the header", [](Bytes& b) { SetWord(b, 12, 8); }, B_BAD_DATA},
        {"encoded size cutting a record header", [](Bytes& b) { SetWord(b, 12, kHeaderSize + 4); },
         B_BAD_DATA},
        {"record length past the end",
         [](Bytes& b) { SetWord(b, RecordAt(b, kSignatureTag) + 4, 0xfffffff0); }, B_BAD_DATA},
        {"signature without its NUL",
         [](Bytes& b) {
             // The NUL sits right after the text, at payload offset strlen, so replacing it leaves
             // the text without an end inside its record.
             size_t at = PayloadAt(b, kSignatureTag);
             b[at + std::strlen(kTestAttributes.signature)] = 'x';
         },
         B_BAD_DATA},
        {"empty signature", [](Bytes& b) { b[PayloadAt(b, kSignatureTag)] = 0; }, B_BAD_DATA},
        {"a second signature",
         [](Bytes& b) {
             size_t at = RecordAt(b, kSignatureTag);
             // Copied out first, because Append inserts into the same vector and would invalidate
             // a range pointing into it.
             Bytes record(b.begin() + ptrdiff_t(at),
                          b.begin() +
                              ptrdiff_t(at + kRecordHeaderSize + Padded(WordAt(b, at + 4))));
             Append(b, record);
         },
         B_BAD_DATA},
        {"flags of two bytes", [](Bytes& b) { SetWord(b, RecordAt(b, kFlagsTag) + 4, 2); },
         B_BAD_DATA},
        {"short version text without its NUL",
         [](Bytes& b) {
             // Skips the five version numbers of 4 bytes each that come before the short text.
             size_t at = PayloadAt(b, kVersionTag) + 20;
             b[at + std::strlen(kTestAttributes.version.short_info)] = 'x';
         },
         B_BAD_DATA},
        {"type count beyond any section",
         [](Bytes& b) { SetWord(b, PayloadAt(b, kSupportedTypesTag), 0xffffffff); }, B_BAD_DATA},
        {"type count one too many",
         [](Bytes& b) { SetWord(b, PayloadAt(b, kSupportedTypesTag), 3); }, B_BAD_DATA},
        {"type count one too few, leaving a type over",
         [](Bytes& b) { SetWord(b, PayloadAt(b, kSupportedTypesTag), 1); }, B_BAD_DATA},
        {"icon of 24 pixels", [](Bytes& b) { b[IconAt(b, 32)] = 24; }, B_BAD_DATA},
        {"two icons of 16 pixels", [](Bytes& b) { b[IconAt(b, 32)] = 16; }, B_BAD_DATA},
        {"icon of no colours", [](Bytes& b) { b[IconAt(b, 16) + 1] = 0; }, B_BAD_DATA},
        {"icon of 17 colours", [](Bytes& b) { b[IconAt(b, 16) + 1] = 17; }, B_BAD_DATA},
        {"icon with a reserved byte set", [](Bytes& b) { b[IconAt(b, 16) + 3] = 1; }, B_BAD_DATA},
        {"pixel naming a colour past the palette",
         [](Bytes& b) { b[IconAt(b, 16) + 4 + 2 * 4 + 20] = 0x12; }, B_BAD_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so damage does not carry over to the next.
        Bytes bytes(kEncoded.begin(), kEncoded.end());
        c.mutate(bytes);
        AppAttributeData data;
        EXPECT_EQ(DecodeAppAttributes(bytes, &data), c.status);
    }
}

} // namespace
