#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <memory>
#include <sys/types.h>

enum : uint32 {
    B_QUIT_REQUESTED = '_QRQ',
    B_ABOUT_REQUESTED = '_ABR',
};

// Type codes of message fields. B_ANY_TYPE matches every type in a lookup and
// is never the type of a field.
enum : type_code {
    B_ANY_TYPE = 'any ',
    B_RAW_TYPE = 'raw ',
    B_STRING_TYPE = 'strz',
    B_INT8_TYPE = 'int1',
    B_INT16_TYPE = 'int2',
    B_INT32_TYPE = 'int4',
    B_INT64_TYPE = 'int8',
    B_FLOAT_TYPE = 'flt4',
    B_DOUBLE_TYPE = 'flt8',
    B_BOOL_TYPE = 'bool',
    B_POINT_TYPE = 'pnt2',
    B_RECT_TYPE = 'rct4',
    B_MESSAGE_TYPE = 'msg ',
};

namespace BPrivate {
class MessageBody;
}

// A command code with named, typed fields. Each name holds one or more values
// of one type, kept in the order they were added. A message flattens to a
// self-describing byte form; unflattening checks every count, length and name
// against the bytes it is given, so a damaged or hostile archive is refused
// with a status instead of being trusted.
class BMessage {
public:
    uint32 what;

    // Names are 1 to kMaxNameLength bytes. A message nests at most
    // kMaxNestingDepth levels, itself included.
    static constexpr size_t kMaxNameLength = 255;
    static constexpr int32 kMaxNestingDepth = 32;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    virtual ~BMessage();

    // Looking up fields. B_NAME_NOT_FOUND when there is no such field,
    // B_BAD_INDEX past the last one.
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
    // The index-th field of the given type (of any type for B_ANY_TYPE), in the
    // order the fields were first added.
    status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
                     int32* countFound = nullptr) const;
    int32 CountNames(type_code type) const;
    bool IsEmpty() const;
    bool HasData(const char* name, type_code type, int32 index = 0) const;

    status_t MakeEmpty();
    status_t RemoveName(const char* name);
    // Removes one value; the field goes when its last value does.
    status_t RemoveData(const char* name, int32 index = 0);

    // Values as bytes. A value of a fixed-size type must have that type's size,
    // a string must end in its only NUL, a message must be a flattened message.
    // Adding to a name that holds another type is B_BAD_TYPE.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes);
    status_t FindData(const char* name, type_code type, int32 index, const void** data,
                      ssize_t* numBytes) const;
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
                         ssize_t numBytes);

    status_t AddString(const char* name, const char* string);
    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddBool(const char* name, bool value);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddRect(const char* name, BRect rect);
    // Stores a copy. B_BAD_VALUE when the result would nest too deep.
    status_t AddMessage(const char* name, const BMessage* message);

    // A found string stays valid until the field is changed or the message
    // is destroyed.
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindString(const char* name, const char** string) const;
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindPoint(const char* name, int32 index, BPoint* point) const;
    status_t FindPoint(const char* name, BPoint* point) const;
    status_t FindRect(const char* name, int32 index, BRect* rect) const;
    status_t FindRect(const char* name, BRect* rect) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;
    status_t FindMessage(const char* name, BMessage* message) const;

    status_t ReplaceString(const char* name, int32 index, const char* string);
    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceInt8(const char* name, int32 index, int8 value);
    status_t ReplaceInt16(const char* name, int32 index, int16 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplacePoint(const char* name, int32 index, BPoint point);
    status_t ReplaceRect(const char* name, int32 index, BRect rect);
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

    // The byte form: a header with a magic number, a version, the command, the
    // total size and the field count, then each field's type, name and values,
    // every one preceded by its length.
    ssize_t FlattenedSize() const;
    // B_BAD_VALUE when size is smaller than FlattenedSize().
    status_t Flatten(char* buffer, ssize_t size) const;
    // Reads one message from the start of buffer; bytes after it are ignored
    // (FlattenedSize() then tells where it ended). On failure the message is
    // left as it was: B_NOT_A_MESSAGE for another magic number or version,
    // B_BAD_DATA for anything the bytes do not hold up.
    status_t Unflatten(const char* buffer, ssize_t size);

private:
    std::unique_ptr<BPrivate::MessageBody> fBody;
};

#endif // _MESSAGE_H
