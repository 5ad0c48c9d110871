#ifndef SORVANE_PLATFORM_MESSAGE_BODY_H
#define SORVANE_PLATFORM_MESSAGE_BODY_H

#include <SupportDefs.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace BPrivate {

// One named field: its values' bytes back to back, and where each one ends.
// One buffer per field keeps a message of many small values to a few
// allocations, each no larger than the values themselves.
struct MessageField {
    type_code type;
    std::string name;
    std::string data;
    std::vector<uint32> ends;

    int32 Count() const { return static_cast<int32>(ends.size()); }
    std::string_view Value(int32 index) const;
    void Append(std::string_view value);
    void Replace(int32 index, std::string_view value);
    void Remove(int32 index);
};

// The fields of a message in the order they were first added, with an index
// by name so that lookups (and the duplicate check of a hostile archive) stay
// logarithmic.
class MessageBody {
public:
    const std::vector<MessageField>& Fields() const { return fFields; }

    const MessageField* Find(std::string_view name) const;
    MessageField* Find(std::string_view name);
    // Adds an empty field; the caller has checked that the name is new.
    MessageField& AddField(std::string_view name, type_code type);
    void RemoveField(std::string_view name);

private:
    std::vector<MessageField> fFields;
    std::map<std::string, size_t, std::less<>> fIndex;
};

// The byte form, shared by flattening and by checking values as they are added.
namespace MessageFormat {

// The size of a value of a fixed-size type, or 0 for types of any length.
size_t FixedSize(type_code type);

// B_OK when bytes are a well-formed value of type in a message that sits
// depth levels deep (the outermost message is at depth 1).
status_t CheckValue(type_code type, const char* bytes, size_t size, int32 depth);

size_t FlattenedSize(const MessageBody* body);
// Writes exactly FlattenedSize(body) bytes; the caller has checked the room.
void Write(uint32 what, const MessageBody* body, char* buffer);
// Reads the message at the start of buffer. With body null, only checks it.
// consumed receives the message's own size.
status_t Read(const char* buffer, size_t size, int32 depth, uint32* what, MessageBody* body,
              size_t* consumed);

} // namespace MessageFormat

} // namespace BPrivate

#endif // SORVANE_PLATFORM_MESSAGE_BODY_H
