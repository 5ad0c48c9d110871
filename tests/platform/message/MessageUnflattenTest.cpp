/*
 * Feeds flattened messages to Unflatten and checks which are accepted and what is left after a
 * refusal. Good bytes come either from flattening a real message or from a small writer that lays
 * out the form by hand; damaged ones are made by cutting, flipping, patching or writing wrong
 * lengths and counts. A refused form must leave the target message with its old contents, and an
 * accepted one at the limits must flatten back to the same bytes. The cut and flipped forms also
 * go through the check shared with the fuzz code, which reports problems as text.
 */
#include <Message.h>

#include "fuzz/UnflattenCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Writes the byte form by hand, so that tests can say exactly which count,
// length or name is wrong.
class Form {
public:
    static constexpr uint32 kMagic = 'SvMf';
    // Five 32-bit numbers: magic, version, what, total size and field count.
    static constexpr size_t kHeaderSize = 20;
    // The total follows magic, version and what, and counts the header as well as the fields.
    static constexpr size_t kTotalOffset = 12;
    static constexpr size_t kCountOffset = 16;

    // Written in the machine's own byte order. Returning the object lets calls be chained in the
    // order of the bytes.
    Form& U32(uint32 value) {
        char bytes[4];
        std::memcpy(bytes, &value, 4);
        fBytes.append(bytes, 4);
        return *this;
    }
    Form& Raw(std::string_view bytes) {
        fBytes.append(bytes);
        return *this;
    }
    // Lays down type, name length, name and value count, then a length and the bytes for each
    // value, with no padding and no NUL after the name. The lengths match what is passed, but the
    // contents are not checked, so a test can pair a type with bytes that do not fit it.
    Form& Field(type_code type, std::string_view name, const std::vector<std::string>& values) {
        U32(type).U32(static_cast<uint32>(name.size())).Raw(name);
        U32(static_cast<uint32>(values.size()));
        for (const std::string& value : values)
            U32(static_cast<uint32>(value.size())).Raw(value);
        return *this;
    }
    // A whole message around the fields written so far.
    std::string Message(uint32 fieldCount, uint32 what = 'test') const {
        // The field count is taken from the caller and not worked out, so it can be made to
        // disagree with the fields. The total is computed: for 21 bytes of fields it is 41.
        Form header;
        header.U32(kMagic).U32(1).U32(what);
        header.U32(static_cast<uint32>(kHeaderSize + fBytes.size())).U32(fieldCount);
        return header.fBytes + fBytes;
    }

private:
    std::string fBytes;
};

std::string Int32Bytes(int32 value) {
    return std::string(reinterpret_cast<char*>(&value), 4);
}

// A string value carries its NUL, and the value's length includes it.
std::string StringBytes(std::string_view text) {
    return std::string(text) + '\0';
}

// Overwrites four bytes in place without checking the range, so offset + 4 must not go past the
// end.
void Patch32(std::string& bytes, size_t offset, uint32 value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// The smallest form with a value, 41 bytes long: the header's 20, then 4 for the type, 4 for the
// name length, 1 for the name, 4 for the value count, 4 for the value length and 4 for the value.
std::string OneField() {
    return Form().Field(B_INT32_TYPE, "n", {Int32Bytes(1)}).Message(1);
}

// A message nested levels deep (1 is a message with no message in it).
std::string Nested(int32 levels) {
    // Written by hand because AddMessage refuses to nest past the limit, and the tests need forms
    // that do. The loop wraps the innermost message levels - 1 times.
    std::string inner = Form().Message(0);
    for (int32 i = 1; i < levels; i++)
        inner = Form().Field(B_MESSAGE_TYPE, "inner", {inner}).Message(1);
    return inner;
}

std::string Flat(const BMessage& message) {
    std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
    EXPECT_EQ(message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
    return bytes;
}

// Mixes fixed-size values, strings, raw bytes, a field with two values and a nested message, so
// that cutting or flipping at any offset hits many kinds of data.
BMessage RichMessage() {
    BMessage inner('innr');
    inner.AddString("label", "inner");
    inner.AddRect("frame", BRect(1, 2, 3, 4));
    BMessage message('rich');
    message.AddString("class", "TVaxenView");
    message.AddString("class", "BView");
    message.AddInt8("i8", -3);
    message.AddInt16("i16", 300);
    message.AddInt32("i32", 70000);
    message.AddInt64("i64", int64(1) << 40);
    message.AddFloat("float", 2.5f);
    message.AddDouble("double", 1e100);
    message.AddBool("bool", true);
    message.AddPoint("point", BPoint(7, 8));
    message.AddRect("frame", BRect(0, 0, 214, 46));
    message.AddMessage("child", &inner);
    // The size is given because the data starts with a zero byte.
    message.AddData("raw", B_RAW_TYPE, "\x00\xff", 2);
    return message;
}

uint8_t* Data(std::string& bytes) {
    return reinterpret_cast<uint8_t*>(bytes.data());
}

TEST(MessageUnflatten, EveryTruncationIsRefusedAndLeavesTheMessageAlone) {
    std::string bytes = Flat(RichMessage());
    // Goes from no bytes at all to one byte short, so a cut falls inside each length, name and
    // value in turn.
    for (size_t size = 0; size < bytes.size(); size++) {
        SCOPED_TRACE("first " + std::to_string(size) + " bytes");
        BMessage message('keep');
        EXPECT_NE(message.Unflatten(bytes.data(), static_cast<ssize_t>(size)), B_OK);
        EXPECT_EQ(message.what, uint32('keep'));
        EXPECT_EQ(CheckUnflatten(Data(bytes), size), "");
    }
    // The uncut bytes must still be accepted, or the refusals above would prove nothing.
    BMessage whole;
    EXPECT_EQ(whole.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
}

TEST(MessageUnflatten, FlippedBytesAreRefusedOrReadBackExactly) {
    const std::string original = Flat(RichMessage());
    for (size_t offset = 0; offset < original.size(); offset++) {
        // The lowest bit, the highest bit and the whole byte: a length changes slightly,
        // enormously or entirely.
        for (uint8 mask : {0x01, 0x80, 0xff}) {
            SCOPED_TRACE("byte " + std::to_string(offset) + " xor " + std::to_string(mask));
            std::string bytes = original;
            bytes[offset] = static_cast<char>(bytes[offset] ^ mask);
            // No status is demanded here, because a flip inside a text or a number can leave a
            // valid message. The shared check judges either outcome.
            EXPECT_EQ(CheckUnflatten(Data(bytes), bytes.size()), "");
        }
    }
}

TEST(MessageUnflatten, BytesAfterTheMessageAreLeftUnread) {
    BMessage source = RichMessage();
    std::string bytes = Flat(source) + "trailing bytes";
    BMessage message;
    ASSERT_EQ(message.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
    // The size of what was read matches the source, so the trailing bytes were not taken into the
    // message.
    EXPECT_EQ(message.FlattenedSize(), source.FlattenedSize());
    EXPECT_EQ(message.what, uint32('rich'));
}

TEST(MessageUnflatten, UnknownTypesAreKeptAsTheirBytes) {
    // The type has no known size or format to hold the values to, so they are kept as given, the
    // one without bytes included.
    std::string bytes = Form().Field('zzzz', "odd", {"abc", ""}).Message(1);
    BMessage message;
    ASSERT_EQ(message.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
    const void* data = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(message.FindData("odd", 'zzzz', 0, &data, &size), B_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), "abc");
    EXPECT_EQ(Flat(message), bytes);
}

TEST(MessageUnflatten, DamagedFormsAreRefused) {
    struct Case {
        const char* label;
        std::string bytes;
        status_t expected;
    };
    std::vector<Case> cases;
    // Most damage is expected to give B_BAD_DATA, so that is the default. A wrong magic number or
    // version means that the bytes are no message of this form, which has its own status.
    auto add = [&](const char* label, std::string bytes, status_t expected = B_BAD_DATA) {
        cases.push_back({label, std::move(bytes), expected});
    };

    std::string bytes = OneField();
    bytes[0] ^= 1;
    add("another magic number", bytes, B_NOT_A_MESSAGE);
    bytes = OneField();
    // The version sits at offset 4, right after the magic number; the writer above puts 1 there.
    Patch32(bytes, 4, 2);
    add("a later version", bytes, B_NOT_A_MESSAGE);
    add("half a header", OneField().substr(0, 10));
    bytes = OneField();
    Patch32(bytes, Form::kTotalOffset, Form::kHeaderSize - 1);
    add("a total smaller than the header", bytes);
    bytes = OneField();
    // The total claims 42 bytes where 41 are given.
    Patch32(bytes, Form::kTotalOffset, static_cast<uint32>(bytes.size() + 1));
    add("a total past the end of the bytes", bytes);
    bytes = OneField();
    // Such a count has to be held against the bytes present before room is made for that many
    // fields.
    Patch32(bytes, Form::kCountOffset, 0xffffffff);
    add("more fields than the bytes could hold", bytes);
    bytes = OneField();
    Patch32(bytes, Form::kCountOffset, 2);
    add("one field more than there is", bytes);
    bytes = OneField();
    // The total still covers the field, but the count says there is none, so 21 bytes belong to
    // nothing.
    Patch32(bytes, Form::kCountOffset, 0);
    add("bytes left after the last field", bytes);

    // The one field starts right after the header: type, name length, name,
    // value count, then each value's length.
    const size_t countOffset = Form::kHeaderSize + 8 + 1;
    bytes = OneField();
    // The offset is 20 + 8 + 1 = 29: past the header, the type, the name length and the one-byte
    // name.
    Patch32(bytes, countOffset, 0xffffffff);
    add("more values than the bytes could hold", bytes);
    bytes = OneField();
    // Four bytes after the value count, at 33, is the first value's length.
    Patch32(bytes, countOffset + 4, 0xffffffff);
    add("a value longer than the bytes", bytes);
    bytes = OneField();
    // The name length sits at 24. Added to a position in 32 bits, this value would wrap around, so
    // it has to be compared with the bytes that remain.
    Patch32(bytes, Form::kHeaderSize + 4, 0xffffffff);
    add("a name longer than the bytes", bytes);

    add("an empty name", Form().Field(B_INT32_TYPE, "", {Int32Bytes(1)}).Message(1));
    add("a name longer than allowed",
        Form()
            .Field(B_INT32_TYPE, std::string(BMessage::kMaxNameLength + 1, 'n'), {Int32Bytes(1)})
            .Message(1));
    // The length is passed because the string would otherwise end at the NUL.
    add("a NUL in a name",
        Form().Field(B_INT32_TYPE, std::string("a\0b", 3), {Int32Bytes(1)}).Message(1));
    // The types differ, so it is the repeated name that counts, not two equal fields.
    add("the same name twice", Form()
                                   .Field(B_INT32_TYPE, "n", {Int32Bytes(1)})
                                   .Field(B_STRING_TYPE, "n", {StringBytes("x")})
                                   .Message(2));
    add("a field without values", Form().Field(B_INT32_TYPE, "n", {}).Message(1));
    add("the wildcard type as a field's type",
        Form().Field(B_ANY_TYPE, "n", {Int32Bytes(1)}).Message(1));
    add("a bool byte of 2", Form().Field(B_BOOL_TYPE, "b", {std::string(1, '\2')}).Message(1));
    add("an int32 of three bytes", Form().Field(B_INT32_TYPE, "n", {"abc"}).Message(1));
    // A rect is four floats, 16 bytes; this value has 12.
    add("a rect of three floats",
        Form().Field(B_RECT_TYPE, "r", {std::string(12, '\0')}).Message(1));
    add("a string without its NUL", Form().Field(B_STRING_TYPE, "s", {"abc"}).Message(1));
    // Even an empty string has one byte, its NUL, so a length of zero cannot be a string.
    add("a string of no bytes", Form().Field(B_STRING_TYPE, "s", {""}).Message(1));
    add("a string with a NUL inside",
        Form().Field(B_STRING_TYPE, "s", {std::string("a\0b\0", 4)}).Message(1));
    // A nested message must fill its value exactly. Only at the outermost level may bytes follow.
    add("a nested message with bytes after it",
        Form().Field(B_MESSAGE_TYPE, "m", {OneField() + "x"}).Message(1));
    // At 24 bytes the value is longer than a header, so it is refused for what it holds and not
    // for being short. The status is B_BAD_DATA, since the outer form is a message with a bad
    // value in it.
    add("a nested message that is none",
        Form().Field(B_MESSAGE_TYPE, "m", {"twenty-four junk bytes!!"}).Message(1));
    std::string badInner = OneField();
    Patch32(badInner, Form::kCountOffset, 0xffffffff);
    add("a nested message with a damaged count",
        Form().Field(B_MESSAGE_TYPE, "m", {badInner}).Message(1));
    add("nesting one level past the limit", Nested(BMessage::kMaxNestingDepth + 1));
    add("nesting a thousand levels deep", Nested(1000));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BMessage message('keep');
        // The target has a field and a code of its own, and both must be there after the refusal.
        message.AddString("kept", "yes");
        EXPECT_EQ(message.Unflatten(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())),
                  c.expected);
        const char* kept = nullptr;
        EXPECT_EQ(message.FindString("kept", &kept), B_OK);
        EXPECT_EQ(message.what, uint32('keep'));
    }
}

TEST(MessageUnflatten, FormsAtTheLimitsAreRead) {
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"a message with no fields", Form().Message(0)},
        {"a name of the longest length",
         Form()
             .Field(B_INT32_TYPE, std::string(BMessage::kMaxNameLength, 'n'), {Int32Bytes(1)})
             .Message(1)},
        {"raw values of no bytes", Form().Field(B_RAW_TYPE, "r", {"", ""}).Message(1)},
        {"nesting right at the limit", Nested(BMessage::kMaxNestingDepth)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BMessage message;
        EXPECT_EQ(message.Unflatten(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), B_OK);
        // Writing the message out again must give the same bytes, so nothing at the limits is
        // shortened or dropped on reading.
        EXPECT_EQ(Flat(message), c.bytes);
    }
}

TEST(MessageUnflatten, NoBytesIsABadValue) {
    BMessage message;
    // A missing buffer or a negative size is the caller's mistake and gives B_BAD_VALUE, unlike
    // bytes that are there but damaged.
    EXPECT_EQ(message.Unflatten(nullptr, 20), B_BAD_VALUE);
    std::string bytes = OneField();
    EXPECT_EQ(message.Unflatten(bytes.data(), -1), B_BAD_VALUE);
}

} // namespace
