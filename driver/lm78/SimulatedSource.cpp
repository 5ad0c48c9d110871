#include "SimulatedSource.h"

#include "Registers.h"
#include "storage/Syscall.h"

#include <cmath>

namespace BPrivate::Lm78 {

namespace {

// One simulated input: a centre, how far it swings, and the period of the
// swing in seconds. A zero centre and swing leave the line missing.
struct Drift {
    double centre;
    double swing;
    double period;
};

const Drift kDrifts[kReportLines] = {
    {1.75, 0.02, 97},   // IN0, core voltage
    {1.75, 0.02, 89},   // IN1, second core
    {3.30, 0.03, 113},  // IN2, +3.3 V
    {5.00, 0.04, 71},   // IN3, +5 V
    {12.0, 0.10, 83},   // IN4, +12 V
    {-12.0, 0.10, 101}, // IN5, -12 V
    {-5.00, 0.04, 79},  // IN6, -5 V
    {5.00, 0.04, 131},  // IN7, standby +5 V
    {3.00, 0.02, 173},  // IN8, battery
    {42.5, 12.5, 120},  // TEMP0
    {40.0, 10.0, 150},  // TEMP1
    {37.0, 7.0, 180},   // TEMP2
    {3250, 750, 90},    // FAN0
    {3000, 500, 110},   // FAN1
    {0, 0, 1},          // FAN2, absent
};

} // namespace

ssize_t SimulatedSource::Report(char* buffer, size_t size) {
    const double t = static_cast<double>(Syscall::MonotonicTime()) / 1e6;
    Measurements measurements;
    for (int line = 0; line < kReportLines; line++) {
        const Drift& drift = kDrifts[line];
        measurements.present[line] = drift.centre != 0 || drift.swing != 0;
        measurements.value[line] =
            drift.centre + drift.swing * std::sin(2 * M_PI * t / drift.period + line);
    }
    return FormatReport("lm78 656", measurements, buffer, size);
}

void SimulatedSource::Explain(std::string& text) {
    text += "source: a simulated chip, no libsensors input\n";
}

} // namespace BPrivate::Lm78
