/*
 * Runs NextCodePoint over well-formed and malformed UTF-8. Each call moves the pointer it is given
 * past what it decoded, so the test calls it until the NUL and compares the collected code points
 * with the table.
 */
#include "text/Font.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using BPrivate::NextCodePoint;

struct DecodeCase {
    const char* name;
    const char* text;
    std::vector<uint32> codePoints;
};

constexpr uint32 kBad = 0xfffd;

// A cut sequence gives one kBad for the bytes that could have begun a character: e2 82 before 'z'
// is one. In e0 80 af, 80 may not follow e0, so each byte counts alone and gives three.
const DecodeCase kDecodeCases[] = {
    {"ASCII", "1000rpm", {'1', '0', '0', '0', 'r', 'p', 'm'}},
    {"the degree sign", "75\xc2\xb0", {'7', '5', 0xb0}},
    {"three bytes", "\xe2\x82\xac", {0x20ac}},
    {"four bytes", "\xf0\x9f\x98\x80", {0x1f600}},
    {"the last code point", "\xf4\x8f\xbf\xbf", {0x10ffff}},
    // Each probe below is malformed; the decoder must resynchronise at once.
    {"a lone continuation byte", "a\x80z", {'a', kBad, 'z'}},
    {"an overlong two-byte NUL", "\xc0\x80", {kBad, kBad}},
    {"an overlong three-byte form", "\xe0\x80\xaf", {kBad, kBad, kBad}},
    {"a surrogate", "\xed\xa0\x80", {kBad, kBad, kBad}},
    {"past U+10FFFF", "\xf4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
    {"a byte that never starts a sequence", "\xf5\xff", {kBad, kBad}},
    {"a sequence cut by an ASCII byte", "\xe2\x82z", {kBad, 'z'}},
    {"a sequence cut by the end", "9\xe2\x82", {'9', kBad}},
    {"a lead byte at the end", "\xc2", {kBad}},
};

TEST(NextCodePoint, DecodesAndReplacesMalformedRuns) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32> decoded;
        const char* p = c.text;
        // Bounded: a decoder that fails to advance would loop for ever.
        for (int i = 0; *p != '\0' && i < 32; ++i)
            decoded.push_back(NextCodePoint(p));
        EXPECT_EQ(decoded, c.codePoints);
        // Shows that the loop ended at the NUL and not at its bound of 32.
        EXPECT_EQ(*p, '\0');
    }
}

// Callers loop until they see the NUL, so a step past it would read beyond the text.
TEST(NextCodePoint, StaysAtTheTerminatingNul) {
    const char* text = "";
    const char* p = text;
    EXPECT_EQ(NextCodePoint(p), 0u);
    EXPECT_EQ(p, text);
}

} // namespace
