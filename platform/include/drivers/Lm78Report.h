#ifndef _LM78_REPORT_H
#define _LM78_REPORT_H

#include <SupportDefs.h>

// What the LM78 device serves and its readers read, written once for both
// sides. A read of the device gives the whole report from its first byte: a
// first line naming the chip, then one line "LABEL: VALUE" per line below,
// in this order, VALUE being a register reading in decimal or the missing
// marker. The reader takes the value after each colon in turn.
namespace Lm78Report {

constexpr char kDevicePath[] = "/dev/misc/lm78";
// Which input feeds each line of the report, and why, as text.
constexpr char kSourcesPath[] = "/dev/misc/lm78-sources";

// The report's fifteen lines: IN0 to IN8, TEMP0 to TEMP2, FAN0 to FAN2.
enum : int {
    kVoltageLines = 9,
    kTemperatureLines = 3,
    kFanLines = 3,
    kFirstTemperatureLine = kVoltageLines,
    kFirstFanLine = kFirstTemperatureLine + kTemperatureLines,
    kReportLines = kFirstFanLine + kFanLines,
};

constexpr const char* kLineLabels[kReportLines] = {
    "IN0", "IN1",   "IN2",   "IN3",   "IN4",  "IN5",  "IN6",  "IN7",
    "IN8", "TEMP0", "TEMP1", "TEMP2", "FAN0", "FAN1", "FAN2",
};

// What a line holds when the machine has no input for it. The reader stores
// "missing" for it, where a number it cannot parse leaves the reading it had.
constexpr char kMissingMarker[] = "none";

// How a voltage line's register reading r becomes volts:
// ((r * multiplier) / divisor - offset) / 100, evaluated in that order in
// double and rounded once to float. Subtracting a zero offset is exact.
struct VoltageScale {
    double multiplier;
    double divisor;
    double offset;
};

constexpr VoltageScale kVoltageScales[kVoltageLines] = {
    {200, 125, 0},    // IN0, Vcore
    {200, 125, 0},    // IN1
    {200, 125, 0},    // IN2, +3.3 V
    {334, 125, 0},    // IN3, +5 V
    {758, 125, 0},    // IN4, +12 V
    {514, 100, 1391}, // IN5, -12 V
    {314, 100, 641},  // IN6, -5 V
    {500, 125, 0},    // IN7, 5 V standby
    {200, 188, 0},    // IN8, battery
};

inline float Volts(int voltageLine, double reading) {
    const VoltageScale& scale = kVoltageScales[voltageLine];
    return static_cast<float>((reading * scale.multiplier / scale.divisor - scale.offset) / 100);
}

// A temperature line's reading is whole degrees Celsius.
// A fan line's reading is a count: the fan turns kFanClock / count times a
// minute (in integers), 0 is a fan that stands still, and kNoFan means no fan
// is connected.
constexpr int32 kNoFan = 255;
constexpr int32 kFanClock = 675000;

// Where the reader keeps each line's value: IN0 to IN8 go to these slots of
// its voltages, TEMP0 to TEMP2 to these of its temperatures, whose slot 0 the
// window shows on the top row, and FAN0 to FAN2 to its fans in order.
constexpr int kVoltageSlots[kVoltageLines] = {7, 0, 1, 2, 3, 4, 5, 6, 8};
constexpr int kTemperatureSlots[kTemperatureLines] = {1, 0, 2};

} // namespace Lm78Report

#endif // _LM78_REPORT_H
