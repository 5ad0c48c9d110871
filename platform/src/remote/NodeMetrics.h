#ifndef _PLATFORM_REMOTE_NODE_METRICS_H
#define _PLATFORM_REMOTE_NODE_METRICS_H

#include <SupportDefs.h>

#include <string>
#include <string_view>
#include <vector>

namespace BPrivate {

// What a monitor shows of a host, as its node_exporter serves it in the
// Prometheus text format: the processors' busy seconds and the readings of
// its hardware-monitor chips.
struct NodeMetrics {
    enum class Kind { kTemperature, kFan, kVoltage };

    // One series of node_hwmon_temp_celsius, node_hwmon_fan_rpm or
    // node_hwmon_in_volts: degrees Celsius, revolutions per minute, volts.
    struct Reading {
        std::string chip;   // the chip label, made from the device's path
        std::string sensor; // "temp1", "fan2", "in4"
        Kind kind;
        double value;
    };
    // node_hwmon_chip_names: the driver's name of a chip.
    struct ChipName {
        std::string chip;
        std::string name;
    };
    // node_hwmon_sensor_label: the label of a chip's input.
    struct Label {
        std::string chip;
        std::string sensor;
        std::string label;
    };

    // Busy seconds of each processor by its number: everything but idle and
    // iowait. A processor the reply does not list reads 0. As many entries as
    // the highest number listed, plus one.
    std::vector<double> busySeconds;
    std::vector<Reading> readings;
    std::vector<ChipName> chipNames;
    std::vector<Label> labels;
};

// The largest reply that is read; a longer one is an error.
constexpr size_t kMaxMetricsReply = 4 * 1024 * 1024;

// Bounds of what one reply may hold, far above any real host's: a series
// beyond them, or with a label value longer than kMaxLabelValue, is left out.
constexpr size_t kMaxLabelValue = 128;
constexpr size_t kMaxHwmonSeries = 4096;

// One label of a series as a reply gives it; tooLong when its value was
// longer than kMaxLabelValue (the value is then not kept).
struct SeriesLabel {
    std::string_view name;
    std::string value;
    bool tooLong;
};
// More labels than any series of node_exporter's carries.
constexpr size_t kMaxSeriesLabels = 32;

// Adds one sample of the series name with count labels, if it is one the
// monitor shows, as every reply's parser does.
void AddNodeSeries(NodeMetrics* metrics, std::string_view name, const SeriesLabel* labels,
                   size_t count, double value);

// Reads the series of text that matter to the monitor; every other series is
// checked for form and left out. B_BAD_DATA, with *problem naming the line
// and what is wrong with it, when a line is not in the text format.
status_t ParseNodeMetrics(std::string_view text, NodeMetrics* metrics, std::string* problem);

} // namespace BPrivate

#endif // _PLATFORM_REMOTE_NODE_METRICS_H
