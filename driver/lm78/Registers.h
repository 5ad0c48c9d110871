#ifndef LM78_REGISTERS_H
#define LM78_REGISTERS_H

#include <SupportDefs.h>
#include <drivers/Lm78Report.h>

#include <sys/types.h>

namespace BPrivate::Lm78 {

using Lm78Report::kFanLines;
using Lm78Report::kFirstFanLine;
using Lm78Report::kFirstTemperatureLine;
using Lm78Report::kMissingMarker;
using Lm78Report::kReportLines;
using Lm78Report::kTemperatureLines;
using Lm78Report::kVoltageLines;

// Values as a chip measures them, line by line: volts for IN0 to IN8, degrees
// Celsius for TEMP0 to TEMP2, revolutions per minute for FAN0 to FAN2.
struct Measurements {
    double value[kReportLines];
    bool present[kReportLines];
};

// The label of a report line: "IN0" to "IN8", "TEMP0" to "TEMP2", "FAN0" to "FAN2".
const char* LineLabel(int line);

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
