/*
 * Stores named, typed lists of values in a message and converts them to and from flat bytes. The
 * typed accessors come down to AddData, FindData and ReplaceData, which check names, types and
 * indexes and leave storage to MessageBody; nested messages are stored in flattened form. The body
 * is created with the first value, so a null body means a message without fields. Found data
 * points into the message's own storage, while fixed-size values are copied out.
 */
#include <Message.h>

#include "MessageBody.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>

using BPrivate::MessageBody;
using BPrivate::MessageField;
namespace MessageFormat = BPrivate::MessageFormat;

namespace {

// Fixed-size values are stored as their bytes in memory, so each of these
// types must be exactly its stored size.
static_assert(sizeof(bool) == 1);
static_assert(sizeof(BPoint) == 2 * sizeof(float) && std::is_trivially_copyable_v<BPoint>);
static_assert(sizeof(BRect) == 4 * sizeof(float) && std::is_trivially_copyable_v<BRect>);

// Runs a step that allocates, so that running out of memory comes back as a
// status instead of an exception leaving the API.
template <typename Step>
status_t Guarded(Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t CheckName(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return B_BAD_VALUE;
    // The terminator is not counted, and a name of exactly kMaxNameLength bytes still passes.
    return std::strlen(name) <= BMessage::kMaxNameLength ? B_OK : B_NAME_TOO_LONG;
}

// A value given to Add or Replace, checked as Unflatten checks what it reads,
// so that whatever a message holds flattens into bytes it can read back.
status_t CheckNewValue(type_code type, const void* data, ssize_t numBytes) {
    // Null data is accepted only for zero bytes, and a size has to fit in 32 bits.
    if (type == B_ANY_TYPE || numBytes < 0 || (data == nullptr && numBytes > 0) ||
        static_cast<size_t>(numBytes) > std::numeric_limits<uint32>::max())
        return B_BAD_VALUE;
    status_t status = MessageFormat::CheckValue(type, static_cast<const char*>(data), numBytes, 1);
    // Whatever reason the format check gives, callers of Add and Replace see B_BAD_VALUE.
    return status == B_OK ? B_OK : B_BAD_VALUE;
}

std::string_view Bytes(const void* data, ssize_t numBytes) {
    return {static_cast<const char*>(data), static_cast<size_t>(numBytes)};
}

std::string_view StringBytes(const char* string) {
    // The terminator is part of the stored value, so "abc" takes four bytes and FindString can
    // hand out the stored bytes as a C string.
    return string != nullptr ? std::string_view(string, std::strlen(string) + 1)
                             : std::string_view();
}

std::string Flattened(const BMessage& message) {
    std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
    // An empty result means failure, which AddMessage and ReplaceMessage turn into B_BAD_VALUE.
    if (message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())) != B_OK)
        bytes.clear();
    return bytes;
}

template <typename T>
status_t FindFixed(const BMessage& message, const char* name, type_code type, int32 index,
                   T* value) {
    if (value == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = message.FindData(name, type, index, &data, &size);
    // The stored bytes need not be aligned for T, hence memcpy. The size is not compared here: it
    // rests on values having been checked against their type when they entered the message.
    if (status == B_OK)
        std::memcpy(value, data, sizeof(T));
    return status;
}

} // namespace

BMessage::BMessage() : what(0) {}

BMessage::BMessage(uint32 what) : what(what) {}

// Copies the fields too, so the two messages share nothing and either can change or go first.
BMessage::BMessage(const BMessage& other)
    : what(other.what),
      fBody(other.fBody != nullptr ? std::make_unique<MessageBody>(*other.fBody) : nullptr) {}

BMessage& BMessage::operator=(const BMessage& other) {
    // Assigning a message to itself would otherwise replace the body and leave pointers from
    // earlier Find calls dangling.
    if (this != &other) {
        what = other.what;
        fBody = other.fBody != nullptr ? std::make_unique<MessageBody>(*other.fBody) : nullptr;
    }
    return *this;
}

BMessage::~BMessage() = default;

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const {
    // A name that is too long also gives B_BAD_VALUE here; only AddData passes on B_NAME_TOO_LONG.
    if (CheckName(name) != B_OK)
        return B_BAD_VALUE;
    const MessageField* field = fBody != nullptr ? fBody->Find(name) : nullptr;
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // Either result may be null when the caller does not want it.
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (countFound != nullptr)
        *countFound = field->Count();
    return B_OK;
}

status_t BMessage::GetInfo(type_code type, int32 index, const char** nameFound,
                           type_code* typeFound, int32* countFound) const {
    if (index < 0)
        return B_BAD_INDEX;
    if (fBody != nullptr) {
        for (const MessageField& field : fBody->Fields()) {
            if (type != B_ANY_TYPE && field.type != type)
                continue;
            // The index counts only fields of the wanted type. With a (int32), b (string) and c
            // (int32), asking for int32 at index 1 passes a, which lowers the index to 0, skips b
            // and returns c.
            if (index-- > 0)
                continue;
            // The name stays the message's own: it must not be freed, and it does not outlive the
            // field.
            if (nameFound != nullptr)
                *nameFound = field.name.c_str();
            if (typeFound != nullptr)
                *typeFound = field.type;
            if (countFound != nullptr)
                *countFound = field.Count();
            return B_OK;
        }
    }
    // Tells a type that does not occur from an index past the last match. A message without fields
    // gives B_BAD_TYPE, even for B_ANY_TYPE.
    return CountNames(type) == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

int32 BMessage::CountNames(type_code type) const {
    int32 count = 0;
    if (fBody != nullptr) {
        for (const MessageField& field : fBody->Fields())
            count += type == B_ANY_TYPE || field.type == type ? 1 : 0;
    }
    return count;
}

bool BMessage::IsEmpty() const {
    // Removing the last field leaves a body with no fields, so a null body is not the only empty
    // state.
    return fBody == nullptr || fBody->Fields().empty();
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const {
    const void* data = nullptr;
    ssize_t size = 0;
    return FindData(name, type, index, &data, &size) == B_OK;
}

status_t BMessage::MakeEmpty() {
    // Drops the fields but keeps what.
    fBody.reset();
    return B_OK;
}

status_t BMessage::RemoveName(const char* name) {
    if (CheckName(name) != B_OK)
        return B_BAD_VALUE;
    if (fBody == nullptr || fBody->Find(name) == nullptr)
        return B_NAME_NOT_FOUND;
    fBody->RemoveField(name);
    return B_OK;
}

status_t BMessage::RemoveData(const char* name, int32 index) {
    if (CheckName(name) != B_OK)
        return B_BAD_VALUE;
    MessageField* field = fBody != nullptr ? fBody->Find(name) : nullptr;
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (index < 0 || index >= field->Count())
        return B_BAD_INDEX;
    // A field has at least one value, so removing the last value removes the name as well.
    // Otherwise GetInfo would report a field with a count of 0.
    if (field->Count() == 1)
        fBody->RemoveField(name);
    else
        field->Remove(index);
    return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes) {
    if (status_t status = CheckName(name); status != B_OK)
        return status;
    // Checked before the body is touched, so a refused value changes nothing.
    if (status_t status = CheckNewValue(type, data, numBytes); status != B_OK)
        return status;
    return Guarded([&]() -> status_t {
        if (fBody == nullptr)
            fBody = std::make_unique<MessageBody>();
        MessageField* field = fBody->Find(name);
        // All values under one name share the type of the first; adding a string to an int32 field
        // is refused.
        if (field != nullptr && field->type != type)
            return B_BAD_TYPE;
        // Remembered for the failure path: only a field made by this call may be taken away again,
        // not one that held values before.
        bool created = field == nullptr;
        if (created)
            field = &fBody->AddField(name, type);
        try {
            field->Append(Bytes(data, numBytes));
        } catch (...) {
            // A field is never left without values.
            if (created)
                fBody->RemoveField(name);
            // Guarded turns a bad_alloc into B_NO_MEMORY.
            throw;
        }
        return B_OK;
    });
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const {
    if (CheckName(name) != B_OK || data == nullptr || numBytes == nullptr)
        return B_BAD_VALUE;
    const MessageField* field = fBody != nullptr ? fBody->Find(name) : nullptr;
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // B_ANY_TYPE matches whatever type the field has.
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= field->Count())
        return B_BAD_INDEX;
    // A view into the field's storage, not a copy: callers must be done with the pointer before
    // they change or destroy the message.
    std::string_view value = field->Value(index);
    *data = value.data();
    *numBytes = static_cast<ssize_t>(value.size());
    return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const {
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes) {
    const void* old = nullptr;
    ssize_t oldSize = 0;
    // Proves that the body, the field and the index exist, which is why the replacing step below
    // uses them unchecked. It also means that a missing name is reported before a bad value.
    if (status_t status = FindData(name, type, index, &old, &oldSize); status != B_OK)
        return status;
    // FindData accepts B_ANY_TYPE as a wildcard, but a new value needs a definite type.
    if (type == B_ANY_TYPE)
        return B_BAD_VALUE;
    if (status_t status = CheckNewValue(type, data, numBytes); status != B_OK)
        return status;
    return Guarded([&]() -> status_t {
        fBody->Find(name)->Replace(index, Bytes(data, numBytes));
        return B_OK;
    });
}

status_t BMessage::AddString(const char* name, const char* string) {
    // StringBytes copes with null, so the view can be taken before the null check below.
    std::string_view bytes = StringBytes(string);
    return string != nullptr ? AddData(name, B_STRING_TYPE, bytes.data(), bytes.size())
                             : B_BAD_VALUE;
}

// The accessors of the fixed-size types differ only in their type and code;
// each pair of Find forms and each Replace takes the generic path.
#define SORVANE_FIXED_FIELD(Kind, Type, code)                                                      \
    status_t BMessage::Add##Kind(const char* name, Type value) {                                   \
        return AddData(name, code, &value, sizeof(value));                                         \
    }                                                                                              \
    status_t BMessage::Find##Kind(const char* name, int32 index, Type* value) const {              \
        return FindFixed(*this, name, code, index, value);                                         \
    }                                                                                              \
    status_t BMessage::Find##Kind(const char* name, Type* value) const {                           \
        return FindFixed(*this, name, code, 0, value);                                             \
    }                                                                                              \
    status_t BMessage::Replace##Kind(const char* name, int32 index, Type value) {                  \
        return ReplaceData(name, code, index, &value, sizeof(value));                              \
    }

// This line defines AddInt8, both forms of FindInt8 and ReplaceInt8, all bound to B_INT8_TYPE.
// Types must match exactly: a value added with AddInt32 is not found by FindInt64, which gives
// B_BAD_TYPE.
SORVANE_FIXED_FIELD(Int8, int8, B_INT8_TYPE)
SORVANE_FIXED_FIELD(Int16, int16, B_INT16_TYPE)
SORVANE_FIXED_FIELD(Int32, int32, B_INT32_TYPE)
SORVANE_FIXED_FIELD(Int64, int64, B_INT64_TYPE)
SORVANE_FIXED_FIELD(Float, float, B_FLOAT_TYPE)
SORVANE_FIXED_FIELD(Double, double, B_DOUBLE_TYPE)
SORVANE_FIXED_FIELD(Bool, bool, B_BOOL_TYPE)
SORVANE_FIXED_FIELD(Point, BPoint, B_POINT_TYPE)
SORVANE_FIXED_FIELD(Rect, BRect, B_RECT_TYPE)

#undef SORVANE_FIXED_FIELD

status_t BMessage::AddMessage(const char* name, const BMessage* message) {
    if (message == nullptr)
        return B_BAD_VALUE;
    return Guarded([&]() -> status_t {
        // The nested message is stored as it is now; later changes to the original do not reach
        // the stored bytes.
        std::string bytes = Flattened(*message);
        return bytes.empty() ? B_BAD_VALUE
                             : AddData(name, B_MESSAGE_TYPE, bytes.data(), bytes.size());
    });
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const {
    if (string == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
    // Points into this message, so the caller must not free it. On failure the caller's pointer is
    // left as it was.
    if (status == B_OK)
        *string = static_cast<const char*>(data);
    return status;
}

status_t BMessage::FindString(const char* name, const char** string) const {
    return FindString(name, 0, string);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const {
    if (message == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    // Builds a separate message from the stored bytes, so changing the result does not change this
    // one. ReplaceMessage puts a changed one back.
    return message->Unflatten(static_cast<const char*>(data), size);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const {
    return FindMessage(name, 0, message);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string) {
    // The new string may be longer or shorter than the old one; its terminator is stored with it,
    // as in AddString.
    std::string_view bytes = StringBytes(string);
    return string != nullptr ? ReplaceData(name, B_STRING_TYPE, index, bytes.data(), bytes.size())
                             : B_BAD_VALUE;
}

status_t BMessage::ReplaceString(const char* name, const char* string) {
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message) {
    if (message == nullptr)
        return B_BAD_VALUE;
    return Guarded([&]() -> status_t {
        // Flattened first, so a message that cannot be flattened leaves the old value in place.
        std::string bytes = Flattened(*message);
        return bytes.empty() ? B_BAD_VALUE
                             : ReplaceData(name, B_MESSAGE_TYPE, index, bytes.data(), bytes.size());
    });
}

ssize_t BMessage::FlattenedSize() const {
    // The body may be null here, as it is for a message that has never held a field.
    return static_cast<ssize_t>(MessageFormat::FlattenedSize(fBody.get()));
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const {
    // Worked out anew and compared with the caller's buffer, because Write is not told how much
    // room there is. A larger buffer is fine.
    size_t needed = MessageFormat::FlattenedSize(fBody.get());
    // Every length in the byte form is 32 bits wide.
    if (buffer == nullptr || size < 0 || static_cast<size_t>(size) < needed ||
        needed > std::numeric_limits<uint32>::max())
        return B_BAD_VALUE;
    MessageFormat::Write(what, fBody.get(), buffer);
    return B_OK;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size) {
    if (buffer == nullptr || size < 0)
        return B_BAD_VALUE;
    return Guarded([&]() -> status_t {
        // Reads into a fresh body, so bytes that turn out to be malformed halfway, or a lack of
        // memory, leave the message as it was.
        auto body = std::make_unique<MessageBody>();
        uint32 newWhat = 0;
        size_t consumed = 0;
        status_t status = MessageFormat::Read(buffer, static_cast<size_t>(size), 1, &newWhat,
                                              body.get(), &consumed);
        if (status != B_OK)
            return status;
        // Reached only once the whole read has succeeded, so what and the fields change together.
        what = newWhat;
        // A message without fields goes back to having no body, as if newly made.
        fBody = body->Fields().empty() ? nullptr : std::move(body);
        return B_OK;
    });
}
