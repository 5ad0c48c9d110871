#include "MessageBody.h"

#include <Message.h>

#include <bit>
#include <cstring>
#include <set>

// The byte form is little-endian. Every number in it is copied with memcpy,
// which is only right on a little-endian host.
static_assert(std::endian::native == std::endian::little);

namespace BPrivate::MessageFormat {

namespace {

constexpr uint32 kMagic = 'SvMf';
constexpr uint32 kVersion = 1;
// magic, version, what, total size, field count
constexpr size_t kHeaderSize = 5 * sizeof(uint32);
// type, name length, a name of one byte, value count, one value length
constexpr size_t kSmallestField = 4 * sizeof(uint32) + 1;

// Reads numbers and byte runs from a bounded buffer. Every read checks what
// is left first, so no count or length in the bytes can carry it past the end.
class Reader {
public:
    Reader(const char* bytes, size_t size) : fBytes(bytes), fLeft(size) {}

    size_t Left() const { return fLeft; }

    bool ReadUint32(uint32* value) {
        if (fLeft < sizeof(uint32))
            return false;
        std::memcpy(value, fBytes, sizeof(uint32));
        Skip(sizeof(uint32));
        return true;
    }

    bool ReadBytes(size_t size, const char** bytes) {
        if (fLeft < size)
            return false;
        *bytes = fBytes;
        Skip(size);
        return true;
    }

private:
    void Skip(size_t size) {
        fBytes += size;
        fLeft -= size;
    }

    const char* fBytes;
    size_t fLeft;
};

char* WriteUint32(char* out, uint32 value) {
    std::memcpy(out, &value, sizeof(value));
    return out + sizeof(value);
}

char* WriteBytes(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

bool IsName(std::string_view name) {
    return !name.empty() && name.size() <= BMessage::kMaxNameLength &&
           name.find('\0') == std::string_view::npos;
}

// Reads one field into body, or only checks it when body is null. names holds
// the names read so far, which point into the buffer being read.
status_t ReadField(Reader& reader, int32 depth, std::set<std::string_view>& names,
                   MessageBody* body) {
    uint32 type = 0;
    uint32 nameLength = 0;
    const char* name = nullptr;
    uint32 count = 0;
    if (!reader.ReadUint32(&type) || type == B_ANY_TYPE || !reader.ReadUint32(&nameLength) ||
        nameLength > BMessage::kMaxNameLength || !reader.ReadBytes(nameLength, &name) ||
        !IsName({name, nameLength}) || !reader.ReadUint32(&count))
        return B_BAD_DATA;
    // Each value takes at least its length, so a count the bytes cannot hold
    // is refused before anything is sized from it.
    if (count == 0 || count > reader.Left() / sizeof(uint32))
        return B_BAD_DATA;
    std::string_view fieldName(name, nameLength);
    if (!names.insert(fieldName).second)
        return B_BAD_DATA;
    MessageField* field = body != nullptr ? &body->AddField(fieldName, type) : nullptr;
    for (uint32 i = 0; i < count; i++) {
        uint32 length = 0;
        const char* value = nullptr;
        if (!reader.ReadUint32(&length) || !reader.ReadBytes(length, &value))
            return B_BAD_DATA;
        if (CheckValue(type, value, length, depth) != B_OK)
            return B_BAD_DATA;
        if (field != nullptr)
            field->Append({value, length});
    }
    return B_OK;
}

} // namespace

size_t FixedSize(type_code type) {
    switch (type) {
    case B_INT8_TYPE:
    case B_BOOL_TYPE:
        return 1;
    case B_INT16_TYPE:
        return 2;
    case B_INT32_TYPE:
    case B_FLOAT_TYPE:
        return 4;
    case B_INT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_POINT_TYPE:
        return 8;
    case B_RECT_TYPE:
        return 16;
    default:
        return 0;
    }
}

status_t CheckValue(type_code type, const char* bytes, size_t size, int32 depth) {
    if (size_t fixed = FixedSize(type); fixed != 0 && size != fixed)
        return B_BAD_DATA;
    switch (type) {
    case B_BOOL_TYPE:
        // Any other byte would not be a bool when copied into one.
        return bytes[0] == 0 || bytes[0] == 1 ? B_OK : B_BAD_DATA;
    case B_STRING_TYPE:
        return size > 0 && bytes[size - 1] == '\0' && std::memchr(bytes, '\0', size - 1) == nullptr
                   ? B_OK
                   : B_BAD_DATA;
    case B_MESSAGE_TYPE: {
        if (depth >= BMessage::kMaxNestingDepth)
            return B_BAD_DATA;
        uint32 what = 0;
        size_t consumed = 0;
        status_t status = Read(bytes, size, depth + 1, &what, nullptr, &consumed);
        if (status != B_OK)
            return status;
        return consumed == size ? B_OK : B_BAD_DATA;
    }
    default:
        return B_OK;
    }
}

size_t FlattenedSize(const MessageBody* body) {
    size_t size = kHeaderSize;
    if (body == nullptr)
        return size;
    for (const MessageField& field : body->Fields())
        size += 3 * sizeof(uint32) + field.name.size() + field.ends.size() * sizeof(uint32) +
                field.data.size();
    return size;
}

void Write(uint32 what, const MessageBody* body, char* buffer) {
    size_t total = FlattenedSize(body);
    char* out = WriteUint32(buffer, kMagic);
    out = WriteUint32(out, kVersion);
    out = WriteUint32(out, what);
    out = WriteUint32(out, static_cast<uint32>(total));
    out = WriteUint32(out, body != nullptr ? static_cast<uint32>(body->Fields().size()) : 0);
    if (body == nullptr)
        return;
    for (const MessageField& field : body->Fields()) {
        out = WriteUint32(out, field.type);
        out = WriteUint32(out, static_cast<uint32>(field.name.size()));
        out = WriteBytes(out, field.name);
        out = WriteUint32(out, static_cast<uint32>(field.ends.size()));
        for (int32 i = 0; i < field.Count(); i++) {
            std::string_view value = field.Value(i);
            out = WriteUint32(out, static_cast<uint32>(value.size()));
            out = WriteBytes(out, value);
        }
    }
}

status_t Read(const char* buffer, size_t size, int32 depth, uint32* what, MessageBody* body,
              size_t* consumed) {
    Reader header(buffer, size);
    uint32 magic = 0;
    uint32 version = 0;
    if (!header.ReadUint32(&magic) || !header.ReadUint32(&version))
        return B_BAD_DATA;
    if (magic != kMagic || version != kVersion)
        return B_NOT_A_MESSAGE;
    uint32 total = 0;
    uint32 fieldCount = 0;
    if (!header.ReadUint32(what) || !header.ReadUint32(&total) || !header.ReadUint32(&fieldCount) ||
        total < kHeaderSize || total > size)
        return B_BAD_DATA;
    Reader reader(buffer + kHeaderSize, total - kHeaderSize);
    if (fieldCount > reader.Left() / kSmallestField)
        return B_BAD_DATA;
    std::set<std::string_view> names;
    for (uint32 i = 0; i < fieldCount; i++) {
        status_t status = ReadField(reader, depth, names, body);
        if (status != B_OK)
            return status;
    }
    if (reader.Left() != 0)
        return B_BAD_DATA;
    *consumed = total;
    return B_OK;
}

} // namespace BPrivate::MessageFormat
