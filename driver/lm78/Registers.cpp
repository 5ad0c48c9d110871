#include "Registers.h"

#include <cmath>
#include <cstdint>

namespace BPrivate::Lm78 {

namespace {

const char* const kLineLabels[kReportLines] = {
    "IN0", "IN1",   "IN2",   "IN3",   "IN4",  "IN5",  "IN6",  "IN7",
    "IN8", "TEMP0", "TEMP1", "TEMP2", "FAN0", "FAN1", "FAN2",
};

// How the reader turns a voltage line's register reading r into volts:
// ((r * multiplier) / divisor - offset) / 100, evaluated in that order in
// double and rounded once to float.
struct VoltageScale {
    double multiplier;
    double divisor;
    double offset;
};

const VoltageScale kVoltageScales[kVoltageLines] = {
    {200, 125, 0},    // IN0
    {200, 125, 0},    // IN1
    {200, 125, 0},    // IN2
    {334, 125, 0},    // IN3, +5 V
    {758, 125, 0},    // IN4, +12 V
    {514, 100, 1391}, // IN5, -12 V
    {314, 100, 641},  // IN6, -5 V
    {500, 125, 0},    // IN7
    {200, 188, 0},    // IN8
};

constexpr int32 kNoFan = 255;
constexpr double kFanClock = 675000;

float ReaderVolts(const VoltageScale& scale, double reading) {
    return static_cast<float>((reading * scale.multiplier / scale.divisor - scale.offset) / 100);
}

int32 ClampToInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= INT32_MIN)
        return INT32_MIN;
    if (value >= INT32_MAX)
        return INT32_MAX;
    return static_cast<int32>(std::llround(value));
}

int32 VoltageReading(const VoltageScale& scale, double volts) {
    if (!std::isfinite(volts))
        volts = 0;
    double estimate = (volts * 100 + scale.offset) * scale.divisor / scale.multiplier;
    int32 best = ClampToInt32(std::floor(estimate));
    double bestError = std::fabs(ReaderVolts(scale, best) - volts);
    for (double candidate = std::floor(estimate) - 1; candidate <= std::ceil(estimate) + 1;
         candidate++) {
        int32 reading = ClampToInt32(candidate);
        double error = std::fabs(ReaderVolts(scale, reading) - volts);
        if (error < bestError) {
            best = reading;
            bestError = error;
        }
    }
    return best;
}

int32 FanReading(double rpm) {
    if (!(rpm > 0))
        return 0;
    int32 count = ClampToInt32(kFanClock / rpm);
    if (count < 1)
        return 1;
    if (count != kNoFan)
        return count;
    // 255 would read as no fan: take the neighbour whose speed is nearer.
    double below = std::trunc(kFanClock / (kNoFan - 1));
    double above = std::trunc(kFanClock / (kNoFan + 1));
    return std::fabs(below - rpm) <= std::fabs(above - rpm) ? kNoFan - 1 : kNoFan + 1;
}

// The number in decimal, as "%d" writes it, in digits, which holds 12 bytes.
const char* Decimal(int32 number, char (&digits)[12]) {
    char* start = digits + sizeof(digits) - 1;
    *start = '\0';
    int64_t magnitude = number < 0 ? -static_cast<int64_t>(number) : number;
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
    return line >= 0 && line < kReportLines ? kLineLabels[line] : "?";
}

int32 RegisterReading(int line, double value) {
    if (line < kFirstTemperatureLine)
        return VoltageReading(kVoltageScales[line], value);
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
        for (; *text != '\0' && length + 1 < size; text++)
            buffer[length++] = *text;
    };
    append(chipLine);
    append("\n");
    for (int line = 0; line < kReportLines; line++) {
        append(kLineLabels[line]);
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
