// The driver turns a chip's volts, degrees and speeds back into the register
// readings the reader converts. These tests run the formatted report through
// Mlm78 itself and compare with the best any register reading could do.

#include "Registers.h"

#include "../../sensor/ReportDevice.h"

#include <Mlm78.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace BPrivate::Lm78;

using Lm78Report::kTemperatureSlots;
using Lm78Report::kVoltageSlots;

// Copies of the reader's values, which outlive the reader. The indexes are the reader's own slots,
// not report lines.
struct Readings {
    float volts[9];
    int32 temps[3];
    int32 fans[3];
};

Readings ThroughReader(const Measurements& measurements) {
    char report[1024];
    ssize_t length = FormatReport("lm78 656", measurements, report, sizeof(report));
    ReportDevice device(std::string(report, static_cast<size_t>(length)));
    Mlm78 reader;
    reader.Update();
    Readings readings;
    // The sizes come from the copies, so the arrays in Readings must match the reader's in type
    // and length.
    memcpy(readings.volts, reader.volts, sizeof(readings.volts));
    memcpy(readings.temps, reader.temps, sizeof(readings.temps));
    memcpy(readings.fans, reader.fans, sizeof(readings.fans));
    return readings;
}

// The empty braces set every other line to not present, so the report marks those as missing and
// only this line carries a value.
Measurements OnlyLine(int line, bool present, double value) {
    Measurements measurements{};
    measurements.present[line] = present;
    measurements.value[line] = value;
    return measurements;
}

// What the reader makes of register reading r on voltage line `line`.
float ReaderVolts(int line, int r) {
    char report[512];
    Measurements nothing{};
    FormatReport("x", nothing, report, sizeof(report));
    std::string text(report);
    // The colon and space belong to the search text, so start lands on the value. In "IN0: none"
    // it points at the n of none, and the text up to the newline is replaced by r.
    std::string label = std::string(LineLabel(line)) + ": ";
    size_t start = text.find(label) + label.size();
    text.replace(start, text.find('\n', start) - start, std::to_string(r));
    ReportDevice device(text);
    Mlm78 reader;
    reader.Update();
    // Report lines and the reader's voltage slots are ordered differently, so the table translates
    // one to the other.
    return reader.volts[kVoltageSlots[line]];
}

// Tries each of the 1601 readings from -400 to 1200 and keeps the smallest distance. It does not
// use the driver's own conversion, so it can judge it. The range must contain the best reading for
// every voltage tested.
double BestError(int line, double volts) {
    double best = std::numeric_limits<double>::infinity();
    for (int r = -400; r <= 1200; r++)
        best = std::min(best, std::fabs(ReaderVolts(line, r) - volts));
    return best;
}

TEST(RegisterReadings, VoltagesComeBackAsNearAsAnyReadingCan) {
    const double volts[] = {0, 1.75, 3.3, 5.0, 12.0, -12.0, -5.0, 4.9966, 2.0, 0.0123, -0.5};
    for (int line = 0; line < kVoltageLines; line++) {
        for (double v : volts) {
            SCOPED_TRACE(std::string(LineLabel(line)) + " at " + std::to_string(v) + " V");
            Readings readings = ThroughReader(OnlyLine(line, true, v));
            // The driver need not hit the voltage exactly, only do as well as the best reading.
            // The small allowance absorbs rounding in the arithmetic.
            EXPECT_LE(std::fabs(readings.volts[kVoltageSlots[line]] - v),
                      BestError(line, v) + 1e-6);
        }
    }
}

// A line the machine has no input for carries the driver's marker, never a
// made-up reading, and the reader stores it as missing.
TEST(RegisterReadings, AMissingInputIsMarkedAndReadAsMissing) {
    for (int line = 0; line < kReportLines; line++) {
        SCOPED_TRACE(LineLabel(line));
        Measurements measurements = OnlyLine(line, false, 0);
        // All other lines are present with the value 0, so a marker put on the wrong line would be
        // noticed.
        for (int other = 0; other < kReportLines; other++)
            measurements.present[other] = other != line;
        char report[1024];
        ssize_t length = FormatReport("lm78 656", measurements, report, sizeof(report));
        const std::string text(report, static_cast<size_t>(length));
        // The leading newline ties the label to the start of a line. It works for the first input
        // too, because the chip line stands before it.
        EXPECT_NE(text.find("\n" + std::string(LineLabel(line)) + ": none\n"), std::string::npos)
            << text;
        Readings readings = ThroughReader(measurements);
        // Each kind has its own value for missing. NaN equals nothing, not even itself, so
        // voltages need isnan instead of a comparison.
        if (line < kFirstTemperatureLine)
            EXPECT_TRUE(std::isnan(readings.volts[kVoltageSlots[line]]));
        else if (line < kFirstFanLine)
            EXPECT_EQ(readings.temps[kTemperatureSlots[line - kFirstTemperatureLine]],
                      Mlm78::kMissingTemperature);
        else
            EXPECT_EQ(readings.fans[line - kFirstFanLine], -1);
    }
}

TEST(RegisterReadings, TemperaturesRoundToWholeDegrees) {
    struct Case {
        double degrees;
        int32 shown;
    };
    // -3.6 gives -4, where cutting off the fraction would give -3. A value beyond the range stops
    // at INT32_MAX instead of overflowing.
    const Case cases[] = {{41.4, 41}, {41.5, 42}, {-3.6, -4}, {0, 0}, {1e12, INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        for (int t = 0; t < kTemperatureLines; t++) {
            Readings readings = ThroughReader(OnlyLine(kFirstTemperatureLine + t, true, c.degrees));
            EXPECT_EQ(readings.temps[kTemperatureSlots[t]], c.shown);
        }
    }
}

TEST(RegisterReadings, FanSpeedsBecomeCountsThatReadBackAsSpeeds) {
    struct Case {
        const char* name;
        bool present;
        double rpm;
        int32 shown;
    };
    // The count is 675000 divided by the speed, and the reader divides again. 4100 gives 164.6,
    // rounded to 165, which reads back as 4090. 2647 would give 255, the count for no fan, so 254
    // is used and 2657 is shown. 2e6 gives 0.34, which would round to 0, and the result is that of
    // count 1.
    const Case cases[] = {
        {"a missing fan is no fan", false, 3000, -1},
        {"a stopped fan shows 0rpm", true, 0, 0},
        {"an exact count", true, 3000, 3000},
        {"a rounded count", true, 4100, 675000 / 165}, // 675000 / 4100 = 164.6
        // 675000 / 2647 = 255.0, which would read as no fan.
        {"never the count that means no fan", true, 2647, 675000 / 254},
        {"a speed just below", true, 2640, 675000 / 256},
        {"a very slow fan", true, 1, 1},
        {"a fan faster than one count", true, 2e6, 675000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int f = 0; f < kFanLines; f++) {
            Readings readings = ThroughReader(OnlyLine(kFirstFanLine + f, c.present, c.rpm));
            EXPECT_EQ(readings.fans[f], c.shown);
        }
    }
}

TEST(RegisterReadings, TheReportAlwaysFitsItsBuffer) {
    Measurements measurements{};
    char buffer[40];
    memset(buffer, 'x', sizeof(buffer));
    // Only 32 of the 40 bytes are offered, so the rest can show an overrun. The result is the 31
    // characters written before the terminator, not the full length of the report as snprintf
    // would return.
    ssize_t length = FormatReport("lm78 656", measurements, buffer, 32);
    EXPECT_EQ(length, 31);
    EXPECT_EQ(buffer[31], '\0');
    EXPECT_EQ(buffer[32], 'x') << "nothing past the given size is written";
}

// Each line is its label, ": " and the register reading or the missing
// marker; a buffer too small holds the first part of that text.
TEST(RegisterReadings, TheReportIsTheChipLineAndOneLinePerInput) {
    // Both signs, zero, the widest readings and missing lines.
    const double values[kReportLines] = {0, 5.0,           -12.0, 0, 0, -12.0, -5.0, 0,
                                         0, -2147483648.0, 2e12,  0, 1, 0,     0};
    Measurements measurements{};
    std::string expected = "w83782d\n";
    for (int line = 0; line < kReportLines; line++) {
        measurements.present[line] = line % 4 != 3;
        measurements.value[line] = values[line];
        // Takes the numbers from RegisterReading itself, so this test checks the layout and the
        // cutting, not the conversion.
        expected += std::string(LineLabel(line)) + ": " +
                    (measurements.present[line]
                         ? std::to_string(RegisterReading(line, measurements.value[line]))
                         : std::string(kMissingMarker)) +
                    "\n";
    }
    // Makes sure that the text really holds the widest reading, 11 characters, and that 2e12 was
    // limited to the largest 32-bit value.
    ASSERT_NE(expected.find("TEMP0: -2147483648\nTEMP1: 2147483647\n"), std::string::npos);
    // The sizes sit on the edges: 1 leaves room for the terminator only, 9 for the 8 characters of
    // the chip line, 10 for one more. expected.size() loses just the last newline, and one byte
    // more is the first size that holds everything.
    for (size_t size : {size_t{1}, size_t{2}, size_t{9}, size_t{10}, expected.size(),
                        expected.size() + 1, size_t{512}}) {
        SCOPED_TRACE(size);
        char buffer[512];
        const ssize_t length = FormatReport("w83782d", measurements, buffer, size);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), expected.substr(0, size - 1));
        EXPECT_EQ(buffer[length], '\0');
    }
}

} // namespace
