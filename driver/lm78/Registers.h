#ifndef LM78_REGISTERS_H
#define LM78_REGISTERS_H

#include <SupportDefs.h>

#include <sys/types.h>

namespace BPrivate::Lm78 {

// The report's fifteen lines, in their order.
enum : int {
    kVoltageLines = 9,
    kTemperatureLines = 3,
    kFanLines = 3,
    kFirstTemperatureLine = kVoltageLines,
    kFirstFanLine = kFirstTemperatureLine + kTemperatureLines,
    kReportLines = kFirstFanLine + kFanLines,
};

// Values as a chip measures them, line by line: volts for IN0 to IN8, degrees
// Celsius for TEMP0 to TEMP2, revolutions per minute for FAN0 to FAN2.
struct Measurements {
    double value[kReportLines];
    bool present[kReportLines];
};

// The label of a report line: "IN0" to "IN8", "TEMP0" to "TEMP2", "FAN0" to "FAN2".
const char* LineLabel(int line);

// What a line of the report holds when the machine has no input for it; the
// reader stores "missing" for it, where a number it cannot parse leaves the
// reading it had.
constexpr char kMissingMarker[] = "none";

// The register reading the reader turns back into the measured value: for a
// voltage the integer whose conversion comes nearest, for a temperature the
// nearest whole degree, for a fan the nearest count (never 255, which means no
// fan; a stopped fan is 0).
int32 RegisterReading(int line, double value);

// Formats the report: the chip line, then "IN0: %d" to "FAN2: %d" from the
// measurements, with the missing marker for a line not present. The length
// written, which the buffer always holds.
ssize_t FormatReport(const char* chipLine, const Measurements& measurements, char* buffer,
                     size_t size);

} // namespace BPrivate::Lm78

#endif // LM78_REGISTERS_H
