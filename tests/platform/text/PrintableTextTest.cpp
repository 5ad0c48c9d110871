/*
 * Checks that printable_text writes control bytes, and bytes that form no valid UTF-8, as \x and
 * two hex digits, and keeps other text as it is. A table gives whole texts with their expected
 * output, and a loop then tries each byte value on its own.
 */
#include <PrintableText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct PrintableCase {
    const char* name;
    std::string text;
    std::string printed;
};

// Some literals are split because a \x escape takes in every hex digit after it: in "\x9b2J" the 2
// would become part of the escape. The text with a NUL needs its length, 3, or it would end at the
// NUL.
const PrintableCase kCases[] = {
    {"plain label", "+12V", "+12V"},
    {"a chip name", "nct6775-isa-0290", "nct6775-isa-0290"},
    {"the degree sign and a euro", "75\xc2\xb0 \xe2\x82\xac", "75\xc2\xb0 \xe2\x82\xac"},
    {"a replacement character as such", "\xef\xbf\xbd", "\xef\xbf\xbd"},
    {"an escape sequence that clears the screen", "CPU\x1b[2J", "CPU\\x1b[2J"},
    {"a bell, a tab and a line feed", "a\x07\tb\n", "a\\x07\\x09b\\x0a"},
    {"DEL", "x\x7fy", "x\\x7fy"},
    {"a C1 control (CSI) in UTF-8",
     "a\xc2\x9b"
     "2J",
     "a\\xc2\\x9b2J"},
    {"a bare C1 byte",
     "a\x9b"
     "2J",
     "a\\x9b2J"},
    {"a NUL inside", std::string("a\0b", 3), "a\\x00b"},
    {"a cut sequence at the end", "ok\xe2\x82", "ok\\xe2\\x82"},
    {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
    {"a backslash is kept", "C:\\x", "C:\\x"},
    {"empty", "", ""},
};

class PrintableTextTest : public testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTextTest, EscapesWhatATerminalWouldActOn) {
    EXPECT_EQ(printable_text(GetParam().text), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(Texts, PrintableTextTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PrintableCase>& info) {
                             // gtest allows only letters, digits and underscores here, so "plain
                             // label" becomes plain_label. Names must still differ from one
                             // another after this.
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Whatever the bytes, the output holds no control byte at all.
TEST(PrintableTextBytes, NoByteOfAnyValueReachesTheOutputRaw) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        for (const char c : printable_text("<" + text + ">")) {
            const auto u = static_cast<unsigned char>(c);
            // The upper bound holds only because a lone byte from 0x80 up is never valid UTF-8; a
            // whole sequence such as the degree sign keeps its high bytes.
            EXPECT_TRUE(u >= 0x20 && u < 0x7f) << "byte " << byte;
        }
    }
}

} // namespace
