#ifndef _APP_ATTRIBUTES_H
#define _APP_ATTRIBUTES_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <array>
#include <cstdlib>
#include <span>

// An application's attributes travel with its executable: the program states
// them once with B_DECLARE_APP_ATTRIBUTES, the compiler encodes them into a
// section of the executable, and BAppFileInfo reads them back from the file.

// Launch flags. With single launch one executable file runs as one copy per
// user at a time; with exclusive launch one copy per signature.
enum : uint32 {
    B_SINGLE_LAUNCH = 0x0,
    B_MULTIPLE_LAUNCH = 0x1,
    B_EXCLUSIVE_LAUNCH = 0x2,
    B_LAUNCH_MASK = 0x3,
};

// Version varieties, from the first builds to the released one.
enum : uint32 {
    B_APPV_DEVELOPMENT = 0,
    B_APPV_ALPHA = 1,
    B_APPV_BETA = 2,
    B_APPV_GAMMA = 3,
    B_APPV_GOLDEN_MASTER = 4,
    B_APPV_FINAL = 5,
};

enum icon_size : uint32 {
    B_MINI_ICON = 16,
    B_LARGE_ICON = 32,
};

// Longest MIME type, terminating NUL included.
inline constexpr size_t B_MIME_TYPE_LENGTH = 256;

struct version_info {
    uint32 major;
    uint32 middle;
    uint32 minor;
    uint32 variety;
    uint32 internal;
    char short_info[64];
    char long_info[256];
};

// One palette entry of an icon drawn as text: each pixel is a character, the
// key of its colour.
struct app_icon_colour {
    char key;
    rgb_color colour;
};

// An icon of `size` rows of `size` characters each, over at most 16 colours.
struct app_icon_art {
    std::span<const app_icon_colour> palette;
    std::span<const char* const> rows;
};

struct app_attributes {
    const char* signature;
    uint32 flags;
    version_info version;
    app_icon_art largeIcon;
    app_icon_art smallIcon;
    std::span<const char* const> supportedTypes;
    const char* fileType;
};

namespace BPrivate {

// The encoded form, little-endian throughout: a 16-byte header (the magic,
// the format number, the total size) and then records of a tag, a payload
// length and the payload, each record padded to four bytes.
//   signature, file type: the text and its NUL
//   flags: one uint32
//   version: five uint32, then the short and the long text, each with its NUL
//   supported types: a uint32 count, then each type with its NUL
//   icon: uint8 size, uint8 colour count, two zero bytes, the colours as RGBA,
//         then one 4-bit colour index per pixel, rows from the top, the high
//         nibble first
namespace AppAttributeFormat {

inline constexpr char kSectionName[] = ".sorvane.attrs";
inline constexpr char kMagic[8] = {'S', 'V', 'A', 'T', 'T', 'R', 'S', '\0'};
inline constexpr uint32 kFormatVersion = 1;
inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kRecordHeaderSize = 8;
inline constexpr size_t kMaxColours = 16;
// A section larger than this is not ours, whatever it claims.
inline constexpr size_t kMaxSize = 64 * 1024;

enum Tag : uint32 {
    kSignatureTag = 'SIGN',
    kFlagsTag = 'FLAG',
    kVersionTag = 'VERS',
    kSupportedTypesTag = 'STYP',
    kFileTypeTag = 'TYPE',
    kIconTag = 'ICON',
};

constexpr size_t Padded(size_t size) {
    return (size + 3) & ~size_t(3);
}

// Reached only by a faulty declaration. Constant evaluation cannot call it,
// so the faulty declaration stops the build.
inline void DeclarationFault() {
    std::abort();
}

constexpr void Require(bool holds) {
    if (!holds)
        DeclarationFault();
}

constexpr size_t TextSize(const char* text, size_t limit) {
    Require(text != nullptr);
    size_t length = 0;
    while (text[length] != '\0')
        length++;
    Require(length < limit);
    return length + 1;
}

constexpr size_t IconPayloadSize(const app_icon_art& icon, size_t size) {
    Require(icon.rows.size() == size);
    Require(!icon.palette.empty() && icon.palette.size() <= kMaxColours);
    return 4 + 4 * icon.palette.size() + size * size / 2;
}

constexpr size_t VersionPayloadSize(const version_info& version) {
    return 20 + TextSize(version.short_info, sizeof(version.short_info)) +
           TextSize(version.long_info, sizeof(version.long_info));
}

constexpr size_t TypesPayloadSize(std::span<const char* const> types) {
    size_t size = 4;
    for (const char* type : types)
        size += TextSize(type, B_MIME_TYPE_LENGTH);
    return size;
}

constexpr size_t EncodedSize(const app_attributes& a) {
    return kHeaderSize + kRecordHeaderSize * 7 + Padded(TextSize(a.signature, B_MIME_TYPE_LENGTH)) +
           Padded(4) + Padded(VersionPayloadSize(a.version)) +
           Padded(TypesPayloadSize(a.supportedTypes)) +
           Padded(TextSize(a.fileType, B_MIME_TYPE_LENGTH)) +
           Padded(IconPayloadSize(a.largeIcon, B_LARGE_ICON)) +
           Padded(IconPayloadSize(a.smallIcon, B_MINI_ICON));
}

template <size_t N>
class Writer {
public:
    constexpr void Byte(uint32 value) {
        Require(fSize < N);
        fBytes[fSize++] = uint8(value);
    }
    constexpr void Word(uint32 value) {
        for (int shift = 0; shift < 32; shift += 8)
            Byte(value >> shift);
    }
    constexpr void Text(const char* text) {
        do
            Byte(uint8(*text));
        while (*text++ != '\0');
    }
    constexpr void Pad() {
        while (fSize % 4 != 0)
            Byte(0);
    }
    constexpr size_t Size() const { return fSize; }
    constexpr const std::array<uint8, N>& Bytes() const { return fBytes; }

private:
    std::array<uint8, N> fBytes{};
    size_t fSize = 0;
};

constexpr uint32 ColourIndex(const app_icon_art& icon, char key) {
    for (size_t i = 0; i < icon.palette.size(); i++) {
        if (icon.palette[i].key == key)
            return uint32(i);
    }
    Require(false);
    return 0;
}

template <size_t N>
constexpr void WriteIcon(Writer<N>& out, const app_icon_art& icon, size_t size) {
    out.Word(kIconTag);
    out.Word(uint32(IconPayloadSize(icon, size)));
    out.Byte(uint32(size));
    out.Byte(uint32(icon.palette.size()));
    out.Byte(0);
    out.Byte(0);
    for (const app_icon_colour& entry : icon.palette) {
        out.Byte(entry.colour.red);
        out.Byte(entry.colour.green);
        out.Byte(entry.colour.blue);
        out.Byte(entry.colour.alpha);
    }
    for (const char* row : icon.rows) {
        Require(TextSize(row, size + 1) == size + 1);
        for (size_t x = 0; x < size; x += 2)
            out.Byte(ColourIndex(icon, row[x]) << 4 | ColourIndex(icon, row[x + 1]));
    }
    out.Pad();
}

template <size_t N>
constexpr void WriteText(Writer<N>& out, uint32 tag, const char* text) {
    out.Word(tag);
    out.Word(uint32(TextSize(text, B_MIME_TYPE_LENGTH)));
    out.Text(text);
    out.Pad();
}

template <size_t N>
constexpr std::array<uint8, N> Encode(const app_attributes& a) {
    Writer<N> out;
    for (char c : kMagic)
        out.Byte(uint8(c));
    out.Word(kFormatVersion);
    out.Word(uint32(N));

    WriteText(out, kSignatureTag, a.signature);
    out.Word(kFlagsTag);
    out.Word(4);
    out.Word(a.flags);

    out.Word(kVersionTag);
    out.Word(uint32(VersionPayloadSize(a.version)));
    out.Word(a.version.major);
    out.Word(a.version.middle);
    out.Word(a.version.minor);
    out.Word(a.version.variety);
    out.Word(a.version.internal);
    out.Text(a.version.short_info);
    out.Text(a.version.long_info);
    out.Pad();

    out.Word(kSupportedTypesTag);
    out.Word(uint32(TypesPayloadSize(a.supportedTypes)));
    out.Word(uint32(a.supportedTypes.size()));
    for (const char* type : a.supportedTypes)
        out.Text(type);
    out.Pad();

    WriteText(out, kFileTypeTag, a.fileType);
    WriteIcon(out, a.largeIcon, B_LARGE_ICON);
    WriteIcon(out, a.smallIcon, B_MINI_ICON);
    Require(out.Size() == N);
    return out.Bytes();
}

} // namespace AppAttributeFormat
} // namespace BPrivate

// Places the encoded attributes in the executable's attribute section. Use it
// once per program, at namespace scope, on a constexpr app_attributes. A
// faulty declaration (a missing text, an icon row of the wrong width, a pixel
// whose key is not in the palette) fails to compile.
#define B_DECLARE_APP_ATTRIBUTES(attributes)                                                       \
    [[gnu::section(".sorvane.attrs"), gnu::used]] constexpr auto _sorvane_app_attributes =         \
        ::BPrivate::AppAttributeFormat::Encode<::BPrivate::AppAttributeFormat::EncodedSize(        \
            attributes)>(attributes)

#endif // _APP_ATTRIBUTES_H
