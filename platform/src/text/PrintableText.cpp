#include <PrintableText.h>

#include "text/Font.h"

namespace {

void AppendEscaped(std::string& out, const char* begin, const char* end) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char* p = begin; p < end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    }
}

bool IsPrintable(uint32 codePoint) {
    return codePoint >= 0x20 && codePoint != 0x7f && (codePoint < 0x80 || codePoint > 0x9f);
}

} // namespace

std::string printable_text(std::string_view text) {
    // The decoder reads up to a NUL, which the copy ends with; a NUL inside
    // the text stops it without moving, and is escaped here.
    const std::string copy(text);
    const char* p = copy.c_str();
    const char* const end = p + copy.size();
    std::string out;
    out.reserve(copy.size());
    while (p < end) {
        const char* start = p;
        if (*p == '\0') {
            AppendEscaped(out, p, p + 1);
            ++p;
            continue;
        }
        const uint32 codePoint = BPrivate::NextCodePoint(p);
        // A malformed sequence also decodes as U+FFFD; only the character's
        // own three bytes stand for it.
        const bool malformed =
            codePoint == 0xfffd && std::string_view(start, p - start) != "\xef\xbf\xbd";
        if (malformed || !IsPrintable(codePoint))
            AppendEscaped(out, start, p);
        else
            out.append(start, p);
    }
    return out;
}
