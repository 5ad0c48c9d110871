// The reader takes the report's numbers as the C library's scanf takes "%f"
// and "%d" in the C locale, whatever locale the program runs in: the same
// texts give the same readings in a locale whose decimal point is a comma
// (German) and in one whose case rules differ (Turkish), which the test
// builds with localedef.

#include "ReportDevice.h"

#include <Mlm78.h>
#include <drivers/Lm78Report.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// What the C library makes of the text in the C locale: whether scanf takes
// a number there, and the value strtof or strtoll gives it.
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
    return memcmp(&a, &b, sizeof(a)) == 0 || (std::isnan(a) && std::isnan(b));
}

constexpr float kUntouchedReading = 77;
constexpr int32 kUntouchedDegrees = 77;

// What the reader stores for text as the report's first value (IN0) and as
// its tenth (TEMP0), after a report that set both to 77.
struct Stored {
    float volts;
    int32 degrees;
};

class Mlm78NumbersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/mlm78-locales-XXXXXX";
        sLocales = new std::string(mkdtemp(folder) != nullptr ? folder : "");
        for (const char* name : {"de_DE", "tr_TR"}) {
            const std::string command = std::string("localedef -i ") + name + " -f UTF-8 " +
                                        *sLocales + "/" + name + ".UTF-8 >/dev/null 2>&1";
            const int status = system(command.c_str());
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                *sFailure += std::string("localedef could not build ") + name + ".UTF-8; ";
        }
        setenv("LOCPATH", sLocales->c_str(), 1);
    }
    static void TearDownTestSuite() {
        setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        system(("rm -rf '" + *sLocales + "'").c_str());
        delete sLocales;
    }

    void SetUp() override { ASSERT_TRUE(sFailure->empty()) << *sFailure; }
    void TearDown() override { setlocale(LC_ALL, "C"); }

    Stored Read(const std::string& text) {
        reader.volts[7] = Lm78Report::Volts(0, kUntouchedReading);
        reader.temps[1] = kUntouchedDegrees;
        device.SetReport(":" + text);
        reader.Update();
        Stored stored = {reader.volts[7], 0};
        device.SetReport("::::::::::" + text);
        reader.Update();
        stored.degrees = reader.temps[1];
        return stored;
    }

    // Compares what the reader stores for text with the C locale's scanf.
    void ExpectAsScanf(const std::string& text) {
        float reading = kUntouchedReading;
        ScanfFloat(text.c_str(), &reading);
        int32 degrees = kUntouchedDegrees;
        ScanfInt32(text.c_str(), &degrees);
        const Stored stored = Read(text);
        EXPECT_TRUE(SameBits(stored.volts, Lm78Report::Volts(0, reading)))
            << "text \"" << text << "\": " << stored.volts;
        EXPECT_EQ(stored.degrees, degrees) << "text \"" << text << "\"";
    }

    static const std::vector<const char*>& Locales() {
        static const std::vector<const char*> kLocales = {"C", "C.UTF-8", "de_DE.UTF-8",
                                                          "tr_TR.UTF-8"};
        return kLocales;
    }

    static std::string* sLocales;
    static std::string* sFailure;

    ReportDevice device;
    Mlm78 reader;
};

std::string* Mlm78NumbersTest::sLocales = nullptr;
std::string* Mlm78NumbersTest::sFailure = new std::string();

TEST_F(Mlm78NumbersTest, TheLocalesDifferWhereTheReportCouldBeMisread) {
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    EXPECT_EQ(strtof("1,5", nullptr), 1.5f) << "a comma is the decimal point";
    ASSERT_NE(setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr);
    EXPECT_NE(tolower('I'), 'i') << "capital I is no capital i";
}

TEST_F(Mlm78NumbersTest, TakeTheTextsScanfTakesWithItsValues) {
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
        {"1,5", 1, true, 1}, // the point, never the comma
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
        {"NAN", kNo, false, 0},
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
    for (const char* locale : Locales()) {
        SCOPED_TRACE(locale);
        ASSERT_NE(setlocale(LC_ALL, locale), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("text \"") + c.text + "\"");
            const Stored stored = Read(c.text);
            if (std::string(c.text) == "NAN") {
                EXPECT_TRUE(std::isnan(stored.volts));
            } else {
                const float reading = std::isnan(c.asFloat) ? kUntouchedReading : c.asFloat;
                EXPECT_TRUE(SameBits(stored.volts, Lm78Report::Volts(0, reading))) << stored.volts;
            }
            EXPECT_EQ(stored.degrees, c.isInt ? c.asInt : kUntouchedDegrees);
        }
    }
}

// Every text of up to four characters from those a number is made of reads
// as in the C locale, so no ordering of signs, points, commas, exponents,
// prefixes and words is missed.
TEST_F(Mlm78NumbersTest, EveryShortTextReadsAsTheCLocalesScanfTakesIt) {
    const std::string alphabet = "019.,+-eExXpPinfINFaty( \n";
    for (const char* locale : Locales()) {
        SCOPED_TRACE(locale);
        std::string text;
        std::function<void(size_t)> extend = [&](size_t length) {
            ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
            float reading = kUntouchedReading;
            const bool isFloat = ScanfFloat(text.c_str(), &reading);
            int32 degrees = kUntouchedDegrees;
            const bool isInt = ScanfInt32(text.c_str(), &degrees);
            ASSERT_NE(setlocale(LC_ALL, locale), nullptr);
            const Stored stored = Read(text);
            if (!SameBits(stored.volts, Lm78Report::Volts(0, reading)) ||
                stored.degrees != degrees) {
                ADD_FAILURE() << "text \"" << text << "\": " << stored.volts << " for "
                              << (isFloat ? reading : NAN) << ", " << stored.degrees << " for "
                              << (isInt ? degrees : -1);
                return;
            }
            if (length == 4 || ::testing::Test::HasFailure())
                return;
            for (char c : alphabet) {
                text.push_back(c);
                extend(length + 1);
                text.pop_back();
            }
        };
        extend(0);
    }
}

} // namespace
