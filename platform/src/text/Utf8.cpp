#include "text/Font.h"

namespace BPrivate {

uint32 NextCodePoint(const char*& p) {
    const uint8* bytes = reinterpret_cast<const uint8*>(p);
    const uint8 lead = bytes[0];
    if (lead == 0)
        return 0;
    if (lead < 0x80) {
        ++p;
        return lead;
    }

    // The lead byte fixes the length and the range of the first continuation
    // byte, which rules out overlong forms, surrogates and values past
    // U+10FFFF.
    int continuations;
    uint8 low = 0x80;
    uint8 high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        continuations = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        continuations = 2;
        if (lead == 0xe0)
            low = 0xa0;
        else if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        continuations = 3;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f;
    } else {
        ++p;
        return 0xfffd;
    }

    uint32 codePoint = lead & (0x3f >> continuations);
    for (int i = 1; i <= continuations; ++i) {
        // A NUL fails this test, so the text is never read past its end.
        const uint8 byte = bytes[i];
        if (byte < low || byte > high) {
            p += i;
            return 0xfffd;
        }
        codePoint = codePoint << 6 | (byte & 0x3f);
        low = 0x80;
        high = 0xbf;
    }
    p += continuations + 1;
    return codePoint;
}

} // namespace BPrivate
