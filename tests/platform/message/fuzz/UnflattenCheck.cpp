/*
 * Judges one attempt to unflatten arbitrary bytes. The message's flattened form, taken beforehand,
 * shows whether a refusal changed it; after an acceptance the message is flattened again, compared
 * with the input and walked value by value through its nested messages. The first problem found
 * ends the check and comes back as text.
 */
#include "UnflattenCheck.h"

#include <Message.h>

#include <cstring>

namespace {

std::string Flat(const BMessage& message) {
    std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
    if (message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())) != B_OK)
        return "(does not flatten)";
    return bytes;
}

std::string VisitValues(const BMessage& message, int32 depth) {
    // The outer message counts as depth 1, so one at exactly kMaxNestingDepth is still visited.
    // The test also bounds the recursion.
    if (depth > BMessage::kMaxNestingDepth)
        return "a message nests deeper than allowed";
    const char* name = nullptr;
    type_code type = 0;
    int32 count = 0;
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
        for (int32 index = 0; index < count; index++) {
            const void* data = nullptr;
            ssize_t size = 0;
            if (message.FindData(name, type, index, &data, &size) != B_OK)
                return std::string("a value of field '") + name + "' cannot be found";
            if (type != B_MESSAGE_TYPE)
                continue;
            BMessage nested;
            if (message.FindMessage(name, index, &nested) != B_OK)
                return std::string("nested message '") + name + "' does not unflatten";
            if (std::string problem = VisitValues(nested, depth + 1); !problem.empty())
                return problem;
        }
    }
    return {};
}

} // namespace

std::string CheckUnflatten(const uint8_t* data, size_t size) {
    BMessage message('keep');
    message.AddInt32("kept", 7);
    const std::string before = Flat(message);
    const char* bytes = reinterpret_cast<const char*>(data);
    status_t status = message.Unflatten(bytes, static_cast<ssize_t>(size));
    if (status != B_OK) {
        // Error codes are negative, so a caller testing for status < B_OK would miss a positive
        // one.
        if (status >= 0)
            return "a refusal with a status that is not an error";
        return Flat(message) == before ? std::string() : "a refused input changed the message";
    }
    std::string after = Flat(message);
    // Input may go on after the message: 50 bytes holding a 40-byte message pass if the first 40
    // match. The size test comes first to keep memcmp inside the input.
    if (after.size() > size || std::memcmp(after.data(), bytes, after.size()) != 0)
        return "accepted bytes do not flatten back to themselves";
    return VisitValues(message, 1);
}
