#ifndef LM78_HWMON_CHIP_H
#define LM78_HWMON_CHIP_H

#include <functional>
#include <string>
#include <vector>

namespace BPrivate::Lm78 {

// The machine's hardware-monitor chips as the input rule sees them: plain
// data any source can fill, so that every source's chips go through the same
// rule and the same scaling to the report's registers.
//
// For this machine libsensors fills them (SensorsSource). Another source
// fills them from what it knows of a chip, the way a host's node_exporter
// serves it:
// - driver: the hwmon "name" file, node_hwmon_chip_names' chip_name (which
//   node_exporter lower-cases: the rule reads driver names without regard to
//   case);
// - name: the fullest name the source has, for --explain and for finding the
//   chip again; node_exporter's chip label will do;
// - device: node_exporter's chip label as it is (DeviceKey below computes
//   the same from a sysfs device path);
// - address: 0 when unknown; only the report's first line shows it;
// - inputs: one per node_hwmon_temp_celsius, node_hwmon_fan_rpm or
//   node_hwmon_in_volts series, its sensor label ("temp1", "fan2", "in4")
//   giving kind and channel, node_hwmon_sensor_label its label, and read
//   answering with the series' value, already in degrees, rpm or volts.
// An input the source's configuration hides is simply not listed.

// An input's kind, as sysfs names its files: tempN, fanN, inN.
enum class InputKind { kTemperature, kFan, kVoltage };

struct HwmonInput {
    InputKind kind;
    int channel;       // the N of tempN, fanN, inN
    std::string label; // the driver's or the configuration's label; empty when none
    // The value now, in degrees Celsius, revolutions per minute or volts;
    // false when the input does not read. Called once per report for the
    // inputs the rule chose, so it must not allocate.
    std::function<bool(double* value)> read;
};

struct HwmonChip {
    std::string driver; // the driver's name: "coretemp", "nct6775", "acpitz"
    std::string name;   // the full name: "coretemp-isa-0000"; the driver's where no fuller one
    // What tells chips of one driver apart and orders them: the device's
    // folder and its own name, each lower case, every character outside a-z
    // 0-9 ':' '_' made one '_', outer '_' dropped, joined by '_'
    // ("platform_coretemp_0", "pci0000:00_0000:00:18_3",
    // "lnxsystm:00_lnxtherm:00"); the driver's name, so cleaned, for a chip
    // without a device.
    std::string device;
    int address; // the chip's bus address (an ISA port, an I2C address), 0 when none
    std::vector<HwmonInput> inputs; // in any order
};

// The order key of a chip from its device's path: the last two parts of
// devicePath (with symbolic links resolved), cleaned as HwmonChip::device
// says; the cleaned driver's name when devicePath is empty.
std::string DeviceKey(const std::string& devicePath, const std::string& driver);

// Whether device key a comes before b among chips of one driver: runs of
// hexadecimal digits compare as numbers, so "lnxtherm:02" comes before
// "lnxtherm:10" and PCI addresses in bus order; every other byte as itself.
bool DeviceBefore(const std::string& a, const std::string& b);

// The input's sysfs name: "temp1", "fan2", "in4".
std::string InputName(const HwmonInput& input);

} // namespace BPrivate::Lm78

#endif // LM78_HWMON_CHIP_H
