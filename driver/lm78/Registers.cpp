/*
 * Turns measured volts, degrees and rpm into the report's integers and writes them out as text.
 * FormatReport goes through the lines in order; for a present one RegisterReading picks the
 * conversion by line number and Decimal spells the result in a small stack buffer. Nothing here
 * keeps state or allocates memory.
 */
#include "Registers.h"

#include <cmath>
#include <cstdint>

namespace BPrivate::Lm78 {

namespace {

using Lm78Report::kFanClock;
using Lm78Report::kNoFan;

int32 ClampToInt32(double value) {
    // NaN fails both comparisons below and would reach llround, whose result for it is
    // unspecified.
    if (std::isnan(value))
        return 0;
    if (value <= INT32_MIN)
        return INT32_MIN;
    if (value >= INT32_MAX)
        return INT32_MAX;
    // Halves round away from zero: 45.5 gives 46, -2.5 gives -3.
    return static_cast<int32>(std::llround(value));
}

int32 VoltageReading(int line, double volts) {
    if (!std::isfinite(volts))
        volts = 0;
    const Lm78Report::VoltageScale& scale = Lm78Report::kVoltageScales[line];
    // The scale solved for the register value; rounding it need not give the closest voltage, so
    // the loop tries the neighbouring integers through Volts itself.
    double estimate = (volts * 100 + scale.offset) * scale.divisor / scale.multiplier;
    int32 best = ClampToInt32(std::floor(estimate));
    double bestError = std::fabs(Lm78Report::Volts(line, best) - volts);
    for (double candidate = std::floor(estimate) - 1; candidate <= std::ceil(estimate) + 1;
         candidate++) {
        int32 reading = ClampToInt32(candidate);
        double error = std::fabs(Lm78Report::Volts(line, reading) - volts);
        // Strictly less, so on a tie the candidate found earlier stays.
        if (error < bestError) {
            best = reading;
            bestError = error;
        }
    }
    return best;
}

int32 FanReading(double rpm) {
    // Written as a negation so that NaN also counts as stopped.
    if (!(rpm > 0))
        return 0;
    int32 count = ClampToInt32(static_cast<double>(kFanClock) / rpm);
    // A speed too high for the clock would round to 0, the reading of a stopped fan.
    if (count < 1)
        return 1;
    if (count != kNoFan)
        return count;
    // 255 would read as no fan: take the neighbour whose speed is nearer.
    double below = kFanClock / (kNoFan - 1);
    double above = kFanClock / (kNoFan + 1);
    return std::fabs(below - rpm) <= std::fabs(above - rpm) ? kNoFan - 1 : kNoFan + 1;
}

// The number in decimal, as "%d" writes it, in digits, which holds 12 bytes.
const char* Decimal(int32 number, char (&digits)[12]) {
    char* start = digits + sizeof(digits) - 1;
    *start = '\0';
    // Widened before negating, as -INT32_MIN does not fit in 32 bits; its 11 characters and the
    // zero byte fill digits exactly.
    int64_t magnitude = number < 0 ? -static_cast<int64_t>(number) : number;
    // Digits are written from the end backwards, and the body runs once even for 0, giving "0".
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        *--start = '-';
    return start;
}

} // namespace

const char* LineLabel(int line) {
    return line >= 0 && line < kReportLines ? Lm78Report::kLineLabels[line] : "?";
}

int32 RegisterReading(int line, double value) {
    // Relies on the line order: voltages, then temperatures, then fans.
    if (line < kFirstTemperatureLine)
        return VoltageReading(line, value);
    if (line < kFirstFanLine)
        return ClampToInt32(value);
    return FanReading(value);
}

ssize_t FormatReport(const char* chipLine, const Measurements& measurements, char* buffer,
                     size_t size) {
    if (size == 0)
        return 0;
    // What does not fit is cut off; a zero byte always follows the text.
    size_t length = 0;
    auto append = [&](const char* text) {
        // Stops one byte short of size, keeping room for the final zero byte.
        for (; *text != '\0' && length + 1 < size; text++)
            buffer[length++] = *text;
    };
    append(chipLine);
    append("\n");
    for (int line = 0; line < kReportLines; line++) {
        append(Lm78Report::kLineLabels[line]);
        append(": ");
        if (measurements.present[line]) {
            char digits[12];
            append(Decimal(RegisterReading(line, measurements.value[line]), digits));
        } else {
            append(kMissingMarker);
        }
        append("\n");
    }
    buffer[length] = '\0';
    return static_cast<ssize_t>(length);
}

} // namespace BPrivate::Lm78
