#include <ReportNumbers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// What the C library makes of the text: whether scanf takes a number there,
// and the value strtof or strtoll gives it.
bool ScanfFloat(const char* text, float* value) {
    int used = -1;
    if (sscanf(text, "%*f%n", &used) < 0 || used < 0)
        return false;
    *value = strtof(text, nullptr);
    return true;
}

bool ScanfInt32(const char* text, int32* value) {
    int used = -1;
    if (sscanf(text, "%*d%n", &used) < 0 || used < 0)
        return false;
    long long parsed = strtoll(text, nullptr, 10);
    if (parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    *value = static_cast<int32>(parsed);
    return true;
}

bool SameBits(float a, float b) {
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// Compares both parsers with the C library on one text; a value that does
// not parse must stay as it was.
void ExpectAsScanf(const std::string& text) {
    SCOPED_TRACE("text \"" + text + "\"");
    constexpr float kUntouched = 77.25f;
    float expected = kUntouched, parsed = kUntouched;
    ASSERT_EQ(ParseReportFloat(text.c_str(), &parsed), ScanfFloat(text.c_str(), &expected));
    EXPECT_TRUE(SameBits(parsed, expected)) << parsed << " against " << expected;
    int32 expectedInt = 77, parsedInt = 77;
    ASSERT_EQ(ParseReportInt32(text.c_str(), &parsedInt), ScanfInt32(text.c_str(), &expectedInt));
    EXPECT_EQ(parsedInt, expectedInt);
}

TEST(ReportNumbers, TakeTheTextsScanfTakesWithItsValues) {
    constexpr float kNo = std::numeric_limits<float>::quiet_NaN(); // marks "does not parse"
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        float asFloat;
        bool isInt;
        int32 asInt;
    };
    const Case cases[] = {
        {"125", 125, true, 125},
        {"  \t\n\v\f\r-1.5", -1.5f, true, -1},
        {"+.5", 0.5f, false, 0},
        {"0.5.5", 0.5f, true, 0},
        {"00012", 12, true, 12},
        {"-0", -0.0f, true, 0},
        {"16777217", 16777216, true, 16777217}, // rounded to a float
        {"1e5e5", 1e5f, true, 1},
        {"1E-2x", 0.01f, true, 1},
        {"1e", 1, true, 1},    // an exponent letter without digits is taken and ignored
        {"1e+", 1, true, 1},   //
        {"0x1p3", 8, true, 0}, // hexadecimal floats, but not integers
        {"0X1P", 1, true, 0},
        {"0x.", 0, true, 0},
        {"0x", kNo, true, 0}, // a hexadecimal prefix alone is no float
        {"-0xg", kNo, true, 0},
        {"1e40", kInf, true, 1},
        {"iNf", kInf, false, 0},
        {"INFINITYx", kInf, false, 0},
        {"infin", kNo, false, 0}, // "infinity" begun must be finished
        {"na", kNo, false, 0},
        {".", kNo, false, 0},
        {".e5", kNo, false, 0},
        {"-", kNo, false, 0},
        {"+-1", kNo, false, 0},
        {"- 1", kNo, false, 0},
        {"", kNo, false, 0},
        {" \n", kNo, false, 0},
        {"x1", kNo, false, 0},
        {"2147483647", 2147483648.0f, true, INT32_MAX},
        {"-2147483648", -2147483648.0f, true, INT32_MIN},
        {"2147483648", 2147483648.0f, false, 0}, // beyond 32 bits
        {"-2147483649", -2147483648.0f, false, 0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        float parsed = 5;
        const bool isFloat = !std::isnan(c.asFloat);
        ASSERT_EQ(ParseReportFloat(c.text, &parsed), isFloat);
        EXPECT_TRUE(SameBits(parsed, isFloat ? c.asFloat : 5)) << parsed;
        int32 parsedInt = 5;
        ASSERT_EQ(ParseReportInt32(c.text, &parsedInt), c.isInt);
        EXPECT_EQ(parsedInt, c.isInt ? c.asInt : 5);
        ExpectAsScanf(c.text);
    }
}

TEST(ReportNumbers, NotANumberIsTakenAsStrtofReadsIt) {
    for (const char* text : {"nan", "NaN(12)", "-nan(", "nanx"}) {
        SCOPED_TRACE(text);
        float parsed = 5;
        ASSERT_TRUE(ParseReportFloat(text, &parsed));
        EXPECT_TRUE(std::isnan(parsed));
        ExpectAsScanf(text);
    }
}

// Every text of up to four characters from those a number is made of agrees
// with the C library, so no ordering of signs, points, exponents, prefixes and
// words is missed.
TEST(ReportNumbers, EveryShortTextAgreesWithScanf) {
    const std::string alphabet = "019.+-eExXpPinfaty( \n";
    std::string text;
    std::function<void(size_t)> extend = [&](size_t length) {
        ExpectAsScanf(text);
        if (length == 4 || ::testing::Test::HasFatalFailure())
            return;
        for (char c : alphabet) {
            text.push_back(c);
            extend(length + 1);
            text.pop_back();
        }
    };
    extend(0);
}

} // namespace
