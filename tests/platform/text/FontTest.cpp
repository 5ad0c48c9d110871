#include "text/Font.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using BPrivate::Font;
using BPrivate::GlyphBitmap;
using BPrivate::NextCodePoint;

// Every glyph the readouts draw: digits, signs, the units and the degree sign.
const char kReadoutGlyphs[] = "0123456789-.vrpm\xc2\xb0";

Font& LoadedFont() {
    Font& font = Font::Default();
    EXPECT_EQ(font.InitCheck(), B_OK);
    return font;
}

bool HasInk(const GlyphBitmap& glyph) {
    const int32 size = glyph.width * glyph.rows;
    return std::any_of(glyph.coverage, glyph.coverage + size, [](uint8 c) { return c != 0; });
}

TEST(DefaultFont, IsASansFaceWithHelveticasMetrics) {
    Font& font = LoadedFont();
    const std::string family = font.FamilyName();
    EXPECT_TRUE(family == "Liberation Sans" || family == "Nimbus Sans" || family == "Nimbus Sans L")
        << family;
    // Helvetica's figures all share one width, 0.556 em: 6 pixels at 10.
    const GlyphBitmap* zero = font.Glyph('0');
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->advance, 6);
    for (char digit = '1'; digit <= '9'; ++digit) {
        const GlyphBitmap* glyph = font.Glyph(static_cast<uint32>(digit));
        ASSERT_NE(glyph, nullptr) << digit;
        EXPECT_EQ(glyph->advance, zero->advance) << digit;
    }
}

// The pixels a text covers when drawn at (penX, baseline). As on the original
// platform, letters stand on the point's row: the baseline runs under it.
struct Ink {
    int32 left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
};

Ink InkOf(Font& font, const char* text, int32 penX, int32 baseline) {
    Ink ink;
    for (const char* p = text; *p != '\0';) {
        const GlyphBitmap* glyph = font.Glyph(NextCodePoint(p));
        if (glyph == nullptr) {
            ADD_FAILURE() << "no glyph in " << text;
            continue;
        }
        for (int32 row = 0; row < glyph->rows; ++row) {
            for (int32 column = 0; column < glyph->width; ++column) {
                if (glyph->coverage[row * glyph->width + column] == 0)
                    continue;
                const int32 x = penX + glyph->left + column;
                const int32 y = baseline + 1 - glyph->top + row;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
        penX += glyph->advance;
    }
    return ink;
}

struct ColumnCase {
    const char* text;
    int32 x, baseline;              // the text's point
    int32 left, top, right, bottom; // the area it must stay in
};

// The widest texts chip readings give, where the readouts draw them. Each
// must stay in the rectangle its readout clears, and a voltage must end
// before the next one starts, 35 pixels on.
const ColumnCase kColumnCases[] = {
    {"1000rpm", 170, 12, 170, 2, 212, 44}, {"6750rpm", 170, 27, 170, 2, 212, 44},
    {"100\xc2\xb0", 2, 12, 2, 2, 27, 44},  {"-40\xc2\xb0", 2, 42, 2, 2, 27, 44},
    {"15.5v", 30, 42, 30, 32, 64, 44},     {"6.81v", 65, 42, 65, 32, 99, 44},
    {"-5.00v", 100, 42, 100, 32, 134, 44}, {"-6.41v", 100, 42, 100, 32, 134, 44},
    {"-12.0v", 135, 42, 135, 32, 167, 44}, {"-13.9v", 135, 42, 135, 32, 167, 44},
};

TEST(DefaultFont, TheWidestReadoutTextsFitTheirColumns) {
    Font& font = LoadedFont();
    for (const ColumnCase& c : kColumnCases) {
        SCOPED_TRACE(testing::Message() << c.text << " at (" << c.x << ", " << c.baseline << ")");
        const Ink ink = InkOf(font, c.text, c.x, c.baseline);
        EXPECT_GE(ink.left, c.left);
        EXPECT_LE(ink.right, c.right);
        EXPECT_GE(ink.top, c.top);
        EXPECT_LE(ink.bottom, c.bottom);
        EXPECT_LE(font.StringWidth(c.text), static_cast<float>(c.right - c.left + 1));
    }
}

TEST(DefaultFont, ReadoutGlyphsAreReadyWhenTheFontLoadsAndNeverAllocate) {
    Font& font = LoadedFont();
    constexpr size_t kMaxGlyphs = sizeof(kReadoutGlyphs);
    uint32 codePoints[kMaxGlyphs];
    const GlyphBitmap* glyphs[kMaxGlyphs];
    const GlyphBitmap* again[kMaxGlyphs];
    size_t count = 0;

    // Nothing in this block may allocate, the checks included.
    const size_t before = AllocationCounter::Count();
    for (const char* p = kReadoutGlyphs; *p != '\0'; ++count) {
        codePoints[count] = NextCodePoint(p);
        glyphs[count] = font.Glyph(codePoints[count]);
        again[count] = font.Glyph(codePoints[count]);
    }
    for (const ColumnCase& c : kColumnCases)
        font.StringWidth(c.text);
    const size_t allocations = AllocationCounter::Count() - before;

    EXPECT_EQ(allocations, 0u);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << codePoints[i]);
        ASSERT_NE(glyphs[i], nullptr);
        EXPECT_EQ(again[i], glyphs[i]);
        EXPECT_GT(glyphs[i]->advance, 0);
        ASSERT_NE(glyphs[i]->coverage, nullptr);
        EXPECT_TRUE(HasInk(*glyphs[i]));
    }
}

TEST(DefaultFont, DigitStemsReachFullCoverage) {
    // What lets a pixel check compare a text's exact colour.
    Font& font = LoadedFont();
    if (std::string(font.FamilyName()) != "Liberation Sans")
        GTEST_SKIP() << "full coverage is known for Liberation Sans only";
    for (const char c : std::string("12457-")) {
        SCOPED_TRACE(c);
        const GlyphBitmap* glyph = font.Glyph(static_cast<uint32>(c));
        ASSERT_NE(glyph, nullptr);
        const uint8* end = glyph->coverage + glyph->width * glyph->rows;
        EXPECT_NE(std::find(glyph->coverage, end, 255), end);
    }
}

TEST(DefaultFont, OtherCodePointsAreRenderedOnceAndMissesRemembered) {
    Font& font = LoadedFont();
    const uint32 euro = 0x20ac;
    const uint32 ideograph = 0x4e00; // no Latin face has it
    const GlyphBitmap* first = font.Glyph(euro);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(HasInk(*first));
    EXPECT_EQ(font.Glyph(ideograph), nullptr);

    const size_t before = AllocationCounter::Count();
    EXPECT_EQ(font.Glyph(euro), first);
    EXPECT_EQ(font.Glyph(ideograph), nullptr);
    EXPECT_EQ(AllocationCounter::Count() - before, 0u);
}

TEST(DefaultFont, StringWidthAddsTheAdvancesOfTheGlyphsTheFaceHas) {
    Font& font = LoadedFont();
    const float one = static_cast<float>(font.Glyph('1')->advance);
    const float m = static_cast<float>(font.Glyph('m')->advance);
    EXPECT_EQ(font.StringWidth("1m1"), 2 * one + m);
    EXPECT_EQ(font.StringWidth("1\xe4\xb8\x80"
                               "1"),
              2 * one);
    EXPECT_EQ(font.StringWidth(""), 0);
    EXPECT_EQ(font.StringWidth(nullptr), 0);
}

TEST(DefaultFont, HeightHoldsEveryReadoutGlyphWithinOneLine) {
    Font& font = LoadedFont();
    float ascent, descent, leading;
    font.GetHeight(&ascent, &descent, &leading);
    for (const char* p = kReadoutGlyphs; *p != '\0';) {
        const GlyphBitmap* glyph = font.Glyph(NextCodePoint(p));
        ASSERT_NE(glyph, nullptr);
        EXPECT_LE(glyph->top, ascent);
        EXPECT_LE(glyph->rows - glyph->top, descent);
    }
    EXPECT_GE(leading, 0);
    // The readouts' lines are 15 pixels apart.
    EXPECT_LE(ascent + descent + leading, 15);
}

TEST(DefaultFont, ThreadsMissingTheCacheTogetherGetTheSameGlyphs) {
    Font& font = LoadedFont();
    constexpr uint32 kFirst = 0x100, kCount = 0x80; // Latin Extended-A
    constexpr int kThreads = 4;
    std::vector<std::vector<const GlyphBitmap*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&font, &seen, t] {
            for (uint32 i = 0; i < kCount; ++i)
                seen[t].push_back(font.Glyph(kFirst + (i + t * 17) % kCount));
            std::rotate(seen[t].rbegin(), seen[t].rbegin() + (t * 17) % kCount, seen[t].rend());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    EXPECT_NE(std::count(seen[0].begin(), seen[0].end(), nullptr), kCount);
}

} // namespace

// Start-up hands the font out before its Latin-1 glyphs are rendered and
// renders them on a thread of its own, while the first draws render what they
// need themselves. Whoever renders a glyph, every thread gets the one entry,
// and once the thread is done nothing allocates.
TEST(DefaultFont, GlyphsLeftToAStartUpThreadAreOneEntryWhoeverRendersThem) {
    constexpr int32 kScale = 4; // no other test draws at it
    constexpr uint32 kLatin1 = 256;
    Font::PreloadLater(kScale);
    Font& font = Font::Default(kScale);
    ASSERT_EQ(font.InitCheck(), B_OK);

    constexpr int kDrawers = 3;
    std::vector<std::vector<const GlyphBitmap*>> seen(kDrawers,
                                                      std::vector<const GlyphBitmap*>(kLatin1));
    std::thread preloader([&font] { font.PreloadGlyphs(); });
    std::vector<std::thread> drawers;
    for (int d = 0; d < kDrawers; ++d) {
        drawers.emplace_back([&font, &seen, d] {
            // Each in an order of its own, so that they meet the preloader
            // and one another at different places.
            for (uint32 i = 0; i < kLatin1; ++i) {
                const uint32 codePoint = (i * uint32(2 * d + 1) + uint32(d) * 97) % kLatin1;
                seen[size_t(d)][codePoint] = font.Glyph(codePoint);
            }
        });
    }
    preloader.join();
    for (std::thread& drawer : drawers)
        drawer.join();

    std::vector<const GlyphBitmap*> last(kLatin1);
    const size_t before = AllocationCounter::Count();
    for (uint32 codePoint = 0; codePoint < kLatin1; ++codePoint)
        last[codePoint] = font.Glyph(codePoint);
    EXPECT_EQ(AllocationCounter::Count() - before, 0u);
    for (uint32 codePoint = 0; codePoint < kLatin1; ++codePoint) {
        for (int d = 0; d < kDrawers; ++d)
            EXPECT_EQ(seen[size_t(d)][codePoint], last[codePoint]) << "U+" << std::hex << codePoint;
    }
    for (const char* p = kReadoutGlyphs; *p != '\0';) {
        const GlyphBitmap* glyph = last[NextCodePoint(p)];
        ASSERT_NE(glyph, nullptr);
        EXPECT_TRUE(HasInk(*glyph));
    }
}
