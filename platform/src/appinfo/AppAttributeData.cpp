/*
 * Decodes a binary block of application attributes into an AppAttributeData. The header is checked
 * first, then the records are walked one by one, each payload going through a bounded reader to
 * the decoder for its tag. A record must be consumed exactly, and any malformed one fails the
 * whole decode.
 */
#include "appinfo/AppAttributeData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace BPrivate {

namespace {

using namespace AppAttributeFormat;

// Reads a record's payload front to back; every read is checked against what
// is left, and the first short read makes the whole payload bad.
class PayloadReader {
public:
    explicit PayloadReader(std::span<const uint8> bytes) : fBytes(bytes) {}

    // Numbers are little-endian and put together byte by byte, so neither the host's byte order
    // nor alignment matters: 01 02 00 00 gives 513. After an earlier failure this still returns
    // false, because fOk is never set back.
    bool Word(uint32* value) {
        if (fBytes.size() < 4)
            return fOk = false;
        *value = uint32(fBytes[0]) | uint32(fBytes[1]) << 8 | uint32(fBytes[2]) << 16 |
                 uint32(fBytes[3]) << 24;
        fBytes = fBytes.subspan(4);
        return fOk;
    }

    bool Byte(uint8* value) {
        if (fBytes.empty())
            return fOk = false;
        *value = fBytes[0];
        fBytes = fBytes.subspan(1);
        return fOk;
    }

    // A NUL-terminated text of fewer than `limit` bytes, its NUL included.
    bool Text(size_t limit, std::string* text) {
        // The search stops at limit, so a text whose NUL comes later is refused even when the
        // payload goes on.
        const void* nul = std::memchr(fBytes.data(), '\0', std::min(fBytes.size(), limit));
        if (nul == nullptr)
            return fOk = false;
        size_t length = size_t(static_cast<const uint8*>(nul) - fBytes.data());
        text->assign(reinterpret_cast<const char*>(fBytes.data()), length);
        fBytes = fBytes.subspan(length + 1);
        return fOk;
    }

    bool Bytes(size_t count, std::span<const uint8>* bytes) {
        if (fBytes.size() < count)
            return fOk = false;
        *bytes = fBytes.first(count);
        fBytes = fBytes.subspan(count);
        return fOk;
    }

    // Drops the rest of the payload, so that Done() holds for a record nobody interprets.
    void Skip() { fBytes = {}; }

    // The payload was read exactly, with nothing left over.
    bool Done() const { return fOk && fBytes.empty(); }

private:
    std::span<const uint8> fBytes;
    bool fOk = true;
};

bool DecodeVersion(PayloadReader& in, version_info* version) {
    std::string shortInfo, longInfo;
    if (!in.Word(&version->major) || !in.Word(&version->middle) || !in.Word(&version->minor) ||
        !in.Word(&version->variety) || !in.Word(&version->internal) ||
        !in.Text(sizeof(version->short_info), &shortInfo) ||
        !in.Text(sizeof(version->long_info), &longInfo))
        return false;
    // The limits passed to Text() are the sizes of these arrays, so each text fits together with
    // its NUL.
    std::memcpy(version->short_info, shortInfo.c_str(), shortInfo.size() + 1);
    std::memcpy(version->long_info, longInfo.c_str(), longInfo.size() + 1);
    return true;
}

bool DecodeTypes(PayloadReader& in, std::vector<std::string>* types) {
    uint32 count;
    if (!in.Word(&count))
        return false;
    // Each type takes at least two bytes, so a count beyond that is a lie
    // told to make us reserve memory.
    if (count > kMaxSize / 2)
        return false;
    types->resize(count);
    for (std::string& type : *types) {
        if (!in.Text(B_MIME_TYPE_LENGTH, &type) || type.empty())
            return false;
    }
    return true;
}

// The payload is four bytes (edge length, colour count, two zeros), then four bytes per palette
// entry, then the pixels, two to a byte.
bool DecodeIcon(PayloadReader& in, AppAttributeData* data) {
    uint8 size, colours, zero1, zero2;
    if (!in.Byte(&size) || !in.Byte(&colours) || !in.Byte(&zero1) || !in.Byte(&zero2))
        return false;
    if ((size != B_LARGE_ICON && size != B_MINI_ICON) || colours == 0 || colours > kMaxColours ||
        zero1 != 0 || zero2 != 0)
        return false;
    AppIcon& icon = size == B_LARGE_ICON ? data->largeIcon : data->smallIcon;
    // A non-zero size marks an icon already decoded, so a second one of the same size is refused.
    if (icon.size != 0)
        return false;

    std::span<const uint8> rgba, packed;
    // A 32 by 32 icon takes 512 packed bytes.
    if (!in.Bytes(4 * size_t(colours), &rgba) || !in.Bytes(size_t(size) * size / 2, &packed))
        return false;
    icon.palette.resize(colours);
    for (size_t i = 0; i < colours; i++)
        icon.palette[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
    icon.pixels.resize(size_t(size) * size);
    for (size_t i = 0; i < packed.size(); i++) {
        // The high half is the left pixel: 0x3a gives indices 3 and 10, which needs a palette of
        // at least 11 colours.
        icon.pixels[2 * i] = packed[i] >> 4;
        icon.pixels[2 * i + 1] = packed[i] & 0xf;
        if (icon.pixels[2 * i] >= colours || icon.pixels[2 * i + 1] >= colours)
            return false;
    }
    // Set last, so a size other than 0 means that palette and pixels are complete and every index
    // is within the palette.
    icon.size = size;
    return true;
}

bool DecodeRecord(uint32 tag, PayloadReader& in, AppAttributeData* data) {
    // True on the first call for a flag and false after that, which makes a repeated record an
    // error. The flag is set before the payload is decoded, so it proves nothing if decoding then
    // fails.
    auto once = [](bool* seen) { return !std::exchange(*seen, true); };
    switch (tag) {
    case kSignatureTag:
        return once(&data->hasSignature) && in.Text(B_MIME_TYPE_LENGTH, &data->signature) &&
               !data->signature.empty();
    case kFlagsTag:
        return once(&data->hasFlags) && in.Word(&data->flags);
    case kVersionTag:
        return once(&data->hasVersion) && DecodeVersion(in, &data->version);
    case kSupportedTypesTag:
        return once(&data->hasSupportedTypes) && DecodeTypes(in, &data->supportedTypes);
    case kFileTypeTag:
        return once(&data->hasFileType) && in.Text(B_MIME_TYPE_LENGTH, &data->fileType) &&
               !data->fileType.empty();
    case kIconTag:
        return DecodeIcon(in, data);
    default:
        // Unknown tags are passed over rather than refused.
        in.Skip();
        return true;
    }
}

// Does no bounds check of its own: four bytes must be present at offset.
uint32 WordAt(std::span<const uint8> bytes, size_t offset) {
    return uint32(bytes[offset]) | uint32(bytes[offset + 1]) << 8 |
           uint32(bytes[offset + 2]) << 16 | uint32(bytes[offset + 3]) << 24;
}

status_t Decode(std::span<const uint8> bytes, AppAttributeData* data) {
    if (bytes.size() < kHeaderSize || bytes.size() > kMaxSize ||
        std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0 ||
        WordAt(bytes, 8) != kFormatVersion)
        return B_BAD_DATA;
    // The section may be padded by the linker past the encoded size, never
    // shorter than it.
    size_t total = WordAt(bytes, 12);
    if (total < kHeaderSize || total > bytes.size())
        return B_BAD_DATA;

    size_t offset = kHeaderSize;
    // A block with a header and no records is valid and leaves the defaults in place.
    while (offset < total) {
        if (total - offset < kRecordHeaderSize)
            return B_BAD_DATA;
        uint32 tag = WordAt(bytes, offset);
        size_t length = WordAt(bytes, offset + 4);
        offset += kRecordHeaderSize;
        // The raw length is tested first, so Padded() is only given a length that fits in what
        // remains.
        if (length > total - offset || Padded(length) > total - offset)
            return B_BAD_DATA;
        // The reader gets the unpadded length, so padding bytes are neither examined nor counted
        // as left over.
        PayloadReader in(bytes.subspan(offset, length));
        if (!DecodeRecord(tag, in, data) || !in.Done())
            return B_BAD_DATA;
        offset += Padded(length);
    }
    return B_OK;
}

} // namespace

status_t DecodeAppAttributes(std::span<const uint8> bytes, AppAttributeData* data) {
    *data = AppAttributeData();
    // Strings and vectors grow while decoding, and running out of memory becomes a status here.
    // After any error data may be partly filled, so use it only on B_OK.
    try {
        return Decode(bytes, data);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

} // namespace BPrivate
