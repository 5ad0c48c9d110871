#include "MetricsCheck.h"

#include <OS.h>

#include "remote/NodeMetrics.h"

#include <cmath>
#include <string_view>

using BPrivate::NodeMetrics;

namespace {

bool Bounded(const std::string& text) {
    return text.size() <= BPrivate::kMaxLabelValue;
}

} // namespace

bool MetricsEmpty(const NodeMetrics& metrics) {
    return metrics.busySeconds.empty() && metrics.readings.empty() && metrics.chipNames.empty() &&
           metrics.labels.empty();
}

std::string CheckMetricsBounds(const NodeMetrics& metrics) {
    if (metrics.busySeconds.size() > B_MAX_CPU_COUNT)
        return "more processors than a machine can have";
    for (double busy : metrics.busySeconds) {
        if (!std::isfinite(busy) || busy < 0)
            return "busy seconds that are not a finite count";
    }
    if (metrics.readings.size() + metrics.chipNames.size() + metrics.labels.size() >
        BPrivate::kMaxHwmonSeries)
        return "more chip series than the bound";
    for (const NodeMetrics::Reading& reading : metrics.readings) {
        if (!Bounded(reading.chip) || !Bounded(reading.sensor) || std::isnan(reading.value))
            return "a reading past its bounds";
    }
    for (const NodeMetrics::ChipName& name : metrics.chipNames) {
        if (!Bounded(name.chip) || !Bounded(name.name))
            return "a chip name past its bounds";
    }
    for (const NodeMetrics::Label& label : metrics.labels) {
        if (!Bounded(label.chip) || !Bounded(label.sensor) || !Bounded(label.label))
            return "a label past its bounds";
    }
    return std::string();
}

std::string CheckMetrics(const uint8_t* data, size_t size) {
    NodeMetrics metrics;
    std::string problem;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (BPrivate::ParseNodeMetrics(text, &metrics, &problem) != B_OK) {
        if (problem.rfind("line ", 0) != 0)
            return "a refusal that names no line: " + problem;
        if (!MetricsEmpty(metrics))
            return "a refusal that keeps series";
        return std::string();
    }
    return CheckMetricsBounds(metrics);
}
