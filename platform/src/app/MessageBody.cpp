/*
 * Edits and looks up a message's named fields. Each field's values lie end to end in one buffer
 * beside their end offsets, while the body keeps a name index of positions that must change
 * together with its field list.
 */
#include "MessageBody.h"

#include <utility>

namespace BPrivate {

std::string_view MessageField::Value(int32 index) const {
    // With ends 3, 7, 7, value 1 is bytes 3 to 6 and value 2 is empty.
    uint32 start = index == 0 ? 0 : ends[index - 1];
    return std::string_view(data).substr(start, ends[index] - start);
}

void MessageField::Append(std::string_view value) {
    // Room for the end first (growing as push_back would), so that the bytes
    // are never added without it.
    if (ends.size() == ends.capacity())
        ends.reserve(ends.empty() ? 4 : 2 * ends.size());
    data.append(value);
    ends.push_back(static_cast<uint32>(data.size()));
}

void MessageField::Replace(int32 index, std::string_view value) {
    uint32 start = index == 0 ? 0 : ends[index - 1];
    uint32 oldSize = ends[index] - start;
    data.replace(start, oldSize, value);
    // Replacing a 4-byte value 1 with 6 bytes turns ends 3, 7, 9 into 3, 9, 11.
    for (size_t i = index; i < ends.size(); i++)
        ends[i] = ends[i] - oldSize + static_cast<uint32>(value.size());
}

void MessageField::Remove(int32 index) {
    // Emptying the value first shifts the later ends, so only its own entry is left to drop.
    Replace(index, {});
    ends.erase(ends.begin() + index);
}

const MessageField* MessageBody::Find(std::string_view name) const {
    auto found = fIndex.find(name);
    return found != fIndex.end() ? &fFields[found->second] : nullptr;
}

MessageField* MessageBody::Find(std::string_view name) {
    return const_cast<MessageField*>(std::as_const(*this).Find(name));
}

MessageField& MessageBody::AddField(std::string_view name, type_code type) {
    MessageField& field = fFields.emplace_back(MessageField{type, std::string(name), {}, {}});
    try {
        fIndex.emplace(name, fFields.size() - 1);
    } catch (...) {
        // Without its index entry the field could not be found by name.
        fFields.pop_back();
        throw;
    }
    return field;
}

void MessageBody::RemoveField(std::string_view name) {
    auto found = fIndex.find(name);
    if (found == fIndex.end())
        return;
    size_t position = found->second;
    fIndex.erase(found);
    fFields.erase(fFields.begin() + static_cast<std::ptrdiff_t>(position));
    // Later fields have moved down one place.
    for (auto& entry : fIndex) {
        if (entry.second > position)
            entry.second--;
    }
}

} // namespace BPrivate
