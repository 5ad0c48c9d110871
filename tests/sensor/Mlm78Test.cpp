/*
 * Feeds report texts to Mlm78 through a fake device and checks which number lands in which
 * reading, how it is converted, and what stays when a value is missing. A test sets the text on a
 * ReportDevice, constructs a reader and calls Update, which takes the text in one read and stores
 * volts, temps and fans. The device must be alive before the reader is constructed, so the fixture
 * owns it. The last two tests do without the fixture: one needs a device that serves by file
 * position, the other needs no device at all.
 */
#include "ReportDevice.h"
#include "ReportText.h"

#include <Mlm78.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The stored value of a voltage formula: evaluated left to right in double,
// rounded once to float.
float Volts(double r, double multiplier, double divisor) {
    // For r = 125 with 200 and 125 this is 25000 / 125 / 100 = 2.0. Another order of the same
    // steps can change the last bit, and many tests compare with EXPECT_EQ.
    return static_cast<float>(r * multiplier / divisor / 100);
}
float OffsetVolts(double r, double multiplier, double offset) {
    // The offset is taken off before the last division, so it counts in hundredths of a volt: r =
    // 45 with 314 and 641 gives (141.3 - 641) / 100 = -4.997.
    return static_cast<float>((r * multiplier / 100 - offset) / 100);
}

std::string Shown(const char* format, float value) {
    char text[32];
    snprintf(text, sizeof(text), format, value);
    return text;
}

// Google Test builds a new fixture for each test, so the device starts with an empty report, no
// failure set and its read count at zero.
class Mlm78Test : public ::testing::Test {
protected:
    // Reads report once through a fresh reader.
    std::unique_ptr<Mlm78> ReadOnce(const std::string& report) {
        device.SetReport(report);
        auto reader = std::make_unique<Mlm78>();
        // These are EXPECT checks because ASSERT returns void and cannot be used in a function
        // that returns a value. The reader is handed back even if one fails.
        EXPECT_EQ(reader->InitCheck(), B_OK);
        EXPECT_EQ(reader->Update(), B_OK);
        return reader;
    }

    ReportDevice device;
};

TEST_F(Mlm78Test, EachValueGoesToItsSlotConvertedByItsFormula) {
    // Distinct readings so that a value in the wrong slot shows.
    auto reader = ReadOnce(ReportText({"101", "102", "103", "104", "105", "106", "107", "108",
                                       "109", "31", "32", "33", "1", "2", "3"}));
    EXPECT_EQ(reader->volts[7], Volts(101, 200, 125)); // IN0 goes to volts[7]
    EXPECT_EQ(reader->volts[0], Volts(102, 200, 125));
    EXPECT_EQ(reader->volts[1], Volts(103, 200, 125));
    EXPECT_EQ(reader->volts[2], Volts(104, 334, 125));
    EXPECT_EQ(reader->volts[3], Volts(105, 758, 125));
    EXPECT_EQ(reader->volts[4], OffsetVolts(106, 514, 1391));
    EXPECT_EQ(reader->volts[5], OffsetVolts(107, 314, 641));
    EXPECT_EQ(reader->volts[6], Volts(108, 500, 125));
    EXPECT_EQ(reader->volts[8], Volts(109, 200, 188));
    EXPECT_EQ(reader->temps[1], 31); // TEMP0 goes to temps[1]
    EXPECT_EQ(reader->temps[0], 32);
    EXPECT_EQ(reader->temps[2], 33);
    EXPECT_EQ(reader->fans[0], 675000);
    EXPECT_EQ(reader->fans[1], 337500);
    EXPECT_EQ(reader->fans[2], 225000);
}

TEST_F(Mlm78Test, WorkedValuesStoreAndShowAsExpected) {
    struct Case {
        const char* name;
        int value; // 1 to 9
        const char* reading;
        int slot;
        float stored;
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {"IN0 of 125", 1, "125", 7, 2.0f, "%.2f", "2.00"},
        {"IN4 of 200", 5, "200", 3, 12.128f, "%.1fv", "12.1v"},
        {"IN3 of 187", 4, "187", 2, 4.99664f, "%.2fv", "5.00v"},
        {"IN5 of 0", 6, "0", 4, -13.91f, "%.1fv", "-13.9v"},
        {"IN6 of 45", 7, "45", 5, -4.997f, "%.2fv", "-5.00v"},
        // The formula is not folded into r * 0.016: the float of r * 0.016 differs here.
        {"IN1 of 3", 2, "3", 0, Volts(3, 200, 125), "%.3f", "0.048"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::string, 15> values;
        // Values are matched by position, so the other fourteen must be there as zeros to keep the
        // tested one in its place.
        values.fill("0");
        values[c.value - 1] = c.reading;
        auto reader = ReadOnce(ReportText(values));
        // Most expected values are decimal literals such as 4.99664f, not results of the same
        // arithmetic, so a few units in the last place are allowed.
        EXPECT_FLOAT_EQ(reader->volts[c.slot], c.stored);
        EXPECT_EQ(Shown(c.format, reader->volts[c.slot]), c.shown);
    }
}

TEST_F(Mlm78Test, VoltageFormulasAreEvaluatedInDoubleAndRoundedOnce) {
    // A reading where rounding to float after each step would differ.
    auto reader = ReadOnce(
        ReportText({"0", "0", "0", "0", "0", "0", "0", "0", "0.1", "0", "0", "0", "0", "0", "0"}));
    // The parser yields a float, so the arithmetic starts from 0.1f widened to double, about
    // 0.1000000015. Starting from the double 0.1 would test a different input.
    double exact = 0.1f;
    EXPECT_EQ(reader->volts[8], static_cast<float>(200 * exact / 188 / 100));
}

TEST_F(Mlm78Test, TemperaturesShowTopToBottomAsTemp1Temp0Temp2) {
    auto reader = ReadOnce(TypicalReport());
    EXPECT_EQ(reader->temps[0], 40);
    EXPECT_EQ(reader->temps[1], 30);
    EXPECT_EQ(reader->temps[2], 50);
}

TEST_F(Mlm78Test, FanCountsBecomeSpeedsByTheFanRule) {
    struct Case {
        const char* count;
        int32 rpm;
    };
    const Case cases[] = {
        {"255", -1},       // only 255 means no fan
        {"254", 2657},     // 675000 / 254 = 2657.48, truncated
        {"256", 2636},     // 675000 / 256 = 2636.71, truncated
        {"0", 0},          // a stopped fan
        {"1", 675000},     //
        {"135", 5000},     // exact
        {"7", 96428},      // 96428.57, truncated toward zero
        {"-3", -225000},   // negative counts give negative speeds
        {"-7", -96428},    // truncated toward zero, not down
        {"2147483647", 0}, // the largest count
        {"-2147483648", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The same count goes to the three fans, so the rule is checked in each slot.
        auto reader = ReadOnce(ReportText({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                                           "0", c.count, c.count, c.count}));
        EXPECT_EQ(reader->fans[0], c.rpm);
        EXPECT_EQ(reader->fans[1], c.rpm);
        EXPECT_EQ(reader->fans[2], c.rpm);
    }
}

// The nth colon introduces the nth value, whatever label stands before it. In "a: 125 the b:c:
// 250" the second colon is followed by c, so value 2 is missing and 250 becomes value 3.
TEST_F(Mlm78Test, ValuesAreFoundByCountingColons) {
    struct Case {
        const char* name;
        // A std::string with an explicit length can carry a zero byte in the middle; a plain C
        // string would end there before it reached the device.
        std::string report;
        float volts7; // value 1
        float volts0; // value 2
    };
    const Case cases[] = {
        {"a report that begins with a colon", ":125:250", 2.0f, 4.0f},
        {"text before the first colon is ignored", "chip: 125\nIN1: 250", 2.0f, 4.0f},
        {"units and labels after a number are ignored", "a: 125 volts, b:250mV", 2.0f, 4.0f},
        {"no space is needed", "a:125\nb:250", 2.0f, 4.0f},
        {"tabs and line ends are skipped", "a:\t\n 125\nb:\n\n250", 2.0f, 4.0f},
        {"a whole number reads as a float", "a: 125.0 b: 250", 2.0f, 4.0f},
        {"a colon in a label moves later values on", "a: 125 the b:c: 250", 2.0f, 0.0f},
        {"a zero byte ends the text", std::string("a: 125\0b: 250", 13), 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = ReadOnce(c.report);
        EXPECT_FLOAT_EQ(reader->volts[7], c.volts7);
        EXPECT_FLOAT_EQ(reader->volts[0], c.volts0);
    }
}

TEST_F(Mlm78Test, OnlyTheFirst256BytesAreRead) {
    // The fifteenth value starts at byte 256, just past what one read takes.
    std::string report = ReportText({"125", "125", "125", "187", "200", "37", "45", "125", "282",
                                     "30", "40", "50", "135", "225", "135"});
    std::string padded = report.substr(0, report.rfind("FAN2:"));
    // Spaces go in before the final line end until the text is 251 bytes long. The five characters
    // of FAN2: then fill bytes 251 to 255 and the first digit falls on byte 256.
    padded.insert(padded.size() - 1, 256 - padded.size() - 5, ' ');
    padded += "FAN2:135\n";
    ASSERT_EQ(padded.find("FAN2:") + 5, 256u);
    auto reader = ReadOnce(padded);
    EXPECT_EQ(device.lastSize, 256u);
    EXPECT_EQ(device.reads, 1);
    EXPECT_EQ(reader->fans[1], 3000);
    // The fifteenth colon is read but its number is not, so the fan keeps the -1 it started with;
    // 135 would have given 5000.
    EXPECT_EQ(reader->fans[2], -1) << "a value past byte 256 must not be seen";
}

TEST_F(Mlm78Test, MissingOrUnparsableValuesKeepTheirPreviousReadings) {
    struct Case {
        const char* name;
        std::string report;
    };
    const Case cases[] = {
        {"an empty report", ""},
        {"a report cut before its first value", "lm78 656\nIN0:"},
        {"a report of the chip line alone", "lm78 656\n"},
        {"letters instead of numbers",
         ReportText({"x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"})},
        {"signs without digits",
         ReportText({"-", "+", ".", "-", "+", ".", "-", "+", ".", "-", "+", "-", "+", "-", "+"})},
        {"words that only begin like the driver's missing marker",
         ReportText({"nonesuch", "NONE", "non", "none1", "nonex", "None", "nonE", "nones", "n",
                     "nothing", "none-", "none.5", "no", "nonee", "none_"})},
        {"integers beyond 32 bits",
         ReportText({"125", "125", "125", "187", "200", "37", "45", "125", "282", "2147483648",
                     "-2147483649", "99999999999", "4294967296", "2147483648", "-99999999999"})},
    };
    const std::string good = TypicalReport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.SetReport(good);
        Mlm78 reader;
        ASSERT_EQ(reader.InitCheck(), B_OK);
        reader.Update();
        // A second reader takes the same good report and is not updated again, so it holds the
        // readings that the first one must still have.
        Mlm78 expected;
        expected.Update();

        device.SetReport(c.report);
        EXPECT_EQ(reader.Update(), B_OK);
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(reader.volts[i], expected.volts[i]) << "volts[" << i << "]";
        // In the case beyond 32 bits the voltages equal those of the good report, so the
        // temperatures and fans carry the check. FAN0 of 4294967296 cut to 32 bits would be 0 and
        // change its speed from 5000 to 0.
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(reader.temps[i], expected.temps[i]) << "temps[" << i << "]";
            EXPECT_EQ(reader.fans[i], expected.fans[i]) << "fans[" << i << "]";
        }
    }
}

// The driver's marker for an input the machine lacks stores "missing", with
// or without white space around it.
TEST_F(Mlm78Test, TheMissingMarkerStoresMissingInEverySlot) {
    const std::string reports[] = {
        ReportText({"none", "none", "none", "none", "none", "none", "none", "none", "none", "none",
                    "none", "none", "none", "none", "none"}),
        "lm78 0\nIN0:none IN1:\tnone\nIN2:none\nIN3:  none\nIN4:none\nIN5:none\nIN6:none\n"
        "IN7:none\nIN8:none\nTEMP0:none\nTEMP1:\nnone\nTEMP2:none\nFAN0:none\nFAN1:none\n"
        "FAN2:none",
    };
    for (const std::string& report : reports) {
        SCOPED_TRACE(report);
        // Real readings are loaded first, so the marker has to overwrite them; on a new reader the
        // fans would be -1 already.
        device.SetReport(TypicalReport());
        Mlm78 reader;
        reader.Update();
        device.SetReport(report);
        EXPECT_EQ(reader.Update(), B_OK);
        for (int i = 0; i < 9; i++)
            EXPECT_TRUE(std::isnan(reader.volts[i])) << "volts[" << i << "]";
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(reader.temps[i], Mlm78::kMissingTemperature) << "temps[" << i << "]";
            EXPECT_EQ(reader.fans[i], -1) << "fans[" << i << "]";
        }
    }
}

TEST_F(Mlm78Test, AShortReportReplacesOnlyTheValuesItHolds) {
    device.SetReport(TypicalReport());
    Mlm78 reader;
    reader.Update();
    device.SetReport("lm78 656\nIN0: 250\nIN1: 250\nIN2");
    reader.Update();
    EXPECT_EQ(reader.volts[7], 4.0f);
    EXPECT_EQ(reader.volts[0], 4.0f);
    // IN2 has no colon here, so the third value is missing. Converting the stored 2.0 again would
    // give 2 * 200 / 125 / 100 = 0.032.
    EXPECT_EQ(reader.volts[1], 2.0f) << "kept as it was, not converted again";
    EXPECT_EQ(reader.temps[0], 40);
    EXPECT_EQ(reader.fans[0], 5000);
}

TEST_F(Mlm78Test, AFailedReadKeepsEveryReadingAndReturnsOk) {
    device.SetReport(TypicalReport());
    Mlm78 reader;
    reader.Update();
    device.FailReads(B_IO_ERROR);
    EXPECT_EQ(reader.Update(), B_OK);
    EXPECT_EQ(reader.volts[7], 2.0f);
    EXPECT_EQ(reader.temps[0], 40);
    EXPECT_EQ(reader.fans[0], 5000);
}

TEST_F(Mlm78Test, AFloatTooLargeForAFloatReadsAsInfinity) {
    // 1e40 exceeds the float range of about 3.4e38 and parses as infinity, which the scaling
    // leaves infinite with its sign.
    auto reader = ReadOnce(ReportText(
        {"1e40", "-1e40", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
    EXPECT_TRUE(std::isinf(reader->volts[7]) && reader->volts[7] > 0);
    EXPECT_TRUE(std::isinf(reader->volts[0]) && reader->volts[0] < 0);
}

TEST_F(Mlm78Test, TwoRefreshesMakeTwoReadsThatEachSeeTheWholeReport) {
    device.SetReport(TypicalReport());
    Mlm78 reader;
    reader.Update();
    device.SetReport(ReportText({"250", "125", "125", "187", "200", "37", "45", "125", "282", "30",
                                 "41", "50", "135", "225", "255"}));
    reader.Update();
    EXPECT_EQ(device.reads, 2);
    EXPECT_EQ(reader.volts[7], 4.0f);
    EXPECT_EQ(reader.temps[0], 41);
}

TEST(Mlm78PositionalDevice, ADeviceServingByFilePositionStarvesTheSecondRefresh) {
    // What a driver that honoured the file position would do to the reader:
    // the second read starts where the first ended and finds no value.
    ReportDevice device(TypicalReport(), ReportDevice::kFromPosition);
    Mlm78 reader;
    reader.Update();
    EXPECT_EQ(reader.temps[0], 40);
    // The new text is as long as the first one, so the position left by the first read is at its
    // end and the device returns 0 bytes.
    device.SetReport(ReportText({"125", "125", "125", "187", "200", "37", "45", "125", "282", "30",
                                 "41", "50", "135", "225", "255"}));
    reader.Update();
    EXPECT_EQ(device.reads, 2);
    EXPECT_EQ(reader.temps[0], 40) << "the new reading never arrives";
}

TEST(Mlm78NoDevice, AMissingDeviceFailsInitCheckAndLeavesDefinedReadings) {
    // The variable stays set for the rest of the process, so a test that runs later sees it too.
    setenv("LM78_SOURCE", "none", 1);
    Mlm78 reader;
    EXPECT_EQ(reader.InitCheck(), B_ENTRY_NOT_FOUND);
    // Other tests rely on these starting values when a value is absent from a new reader's first
    // report: 0 volts and a fan of -1.
    for (float v : reader.volts)
        EXPECT_EQ(v, 0.0f);
    for (int32 t : reader.temps)
        EXPECT_EQ(t, 0);
    for (int32 f : reader.fans)
        EXPECT_EQ(f, -1);
}

} // namespace
