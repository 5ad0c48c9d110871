// The metrics text a node_exporter serves, and what the monitor takes of it.

#include "remote/NodeMetrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using BPrivate::NodeMetrics;
using BPrivate::ParseNodeMetrics;

// As node_exporter 1.5 serves it for two processors and two chips.
constexpr char kReply[] = R"(# HELP node_cpu_seconds_total Seconds the CPUs spent in each mode.
# TYPE node_cpu_seconds_total counter
node_cpu_seconds_total{cpu="0",mode="idle"} 1112.79
node_cpu_seconds_total{cpu="0",mode="iowait"} 3.5
node_cpu_seconds_total{cpu="0",mode="irq"} 0
node_cpu_seconds_total{cpu="0",mode="nice"} 0.25
node_cpu_seconds_total{cpu="0",mode="softirq"} 1.25
node_cpu_seconds_total{cpu="0",mode="steal"} 0
node_cpu_seconds_total{cpu="0",mode="system"} 20.5
node_cpu_seconds_total{cpu="0",mode="user"} 100
node_cpu_seconds_total{cpu="1",mode="idle"} 1000
node_cpu_seconds_total{cpu="1",mode="user"} 5e1
node_cpu_guest_seconds_total{cpu="0",mode="nice"} 7
# HELP node_hwmon_chip_names Annotation metric for human-readable chip names
# TYPE node_hwmon_chip_names gauge
node_hwmon_chip_names{chip="platform_coretemp_0",chip_name="coretemp"} 1
node_hwmon_chip_names{chip="platform_nct6775_656",chip_name="nct6775"} 1
node_hwmon_temp_celsius{chip="platform_coretemp_0",sensor="temp1"} 43
node_hwmon_temp_crit_celsius{chip="platform_coretemp_0",sensor="temp1"} 100
node_hwmon_fan_rpm{chip="platform_nct6775_656",sensor="fan1"} 3750
node_hwmon_in_volts{chip="platform_nct6775_656",sensor="in4"} 12.067
node_hwmon_sensor_label{chip="platform_nct6775_656",label="+12V",sensor="in4"} 1
go_info{version="go1.19.8"} 1
node_scrape_collector_success{collector="cpu"} 1
)";

TEST(NodeMetrics, AReplyGivesBusySecondsByProcessorAndTheChipsReadings) {
    NodeMetrics metrics;
    std::string problem;
    ASSERT_EQ(ParseNodeMetrics(kReply, &metrics, &problem), B_OK) << problem;
    ASSERT_EQ(metrics.busySeconds.size(), 2u);
    // Everything but idle and iowait; guest time is already in user and nice.
    EXPECT_DOUBLE_EQ(metrics.busySeconds[0], 122.0);
    EXPECT_DOUBLE_EQ(metrics.busySeconds[1], 50.0);
    ASSERT_EQ(metrics.readings.size(), 3u);
    EXPECT_EQ(metrics.readings[0].chip, "platform_coretemp_0");
    EXPECT_EQ(metrics.readings[0].sensor, "temp1");
    EXPECT_EQ(metrics.readings[0].kind, NodeMetrics::Kind::kTemperature);
    EXPECT_DOUBLE_EQ(metrics.readings[0].value, 43);
    EXPECT_EQ(metrics.readings[1].kind, NodeMetrics::Kind::kFan);
    EXPECT_DOUBLE_EQ(metrics.readings[1].value, 3750);
    EXPECT_EQ(metrics.readings[2].kind, NodeMetrics::Kind::kVoltage);
    EXPECT_DOUBLE_EQ(metrics.readings[2].value, 12.067);
    ASSERT_EQ(metrics.chipNames.size(), 2u);
    EXPECT_EQ(metrics.chipNames[1].chip, "platform_nct6775_656");
    EXPECT_EQ(metrics.chipNames[1].name, "nct6775");
    ASSERT_EQ(metrics.labels.size(), 1u);
    EXPECT_EQ(metrics.labels[0].sensor, "in4");
    EXPECT_EQ(metrics.labels[0].label, "+12V");
}

struct Accepted {
    const char* what;
    const char* text;
    size_t cpus;       // entries of busySeconds
    double busyOfLast; // busy seconds of the last processor
    const char* label; // the one label, or nullptr for none
};

const Accepted kAccepted[] = {
    {"an empty reply", "", 0, 0, nullptr},
    {"comments and blank lines", "# x\n\n   \n#TYPE y gauge\n", 0, 0, nullptr},
    {"a processor missing in between reads 0",
     "node_cpu_seconds_total{cpu=\"2\",mode=\"user\"} 4\n", 3, 4, nullptr},
    {"labels in any order, spaced, with a trailing comma",
     "node_cpu_seconds_total { mode = \"system\" , cpu = \"0\" , } 2.5 1700000000000\n", 1, 2.5,
     nullptr},
    {"CRLF line ends", "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 1\r\n", 1, 1, nullptr},
    {"a value without a line end", "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} +3", 1, 3,
     nullptr},
    {"a processor number past the largest count is left out",
     "node_cpu_seconds_total{cpu=\"1024\",mode=\"user\"} 1\n", 0, 0, nullptr},
    {"a negative or unknown number is left out",
     "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} -1\n"
     "node_cpu_seconds_total{cpu=\"1\",mode=\"user\"} NaN\n"
     "node_cpu_seconds_total{cpu=\"x\",mode=\"user\"} 1\n",
     0, 0, nullptr},
    {"escapes in a label value",
     "node_hwmon_sensor_label{chip=\"c\",label=\"a\\\"b\\\\c\\nd\",sensor=\"in0\"} 1\n", 0, 0,
     "a\"b\\c\nd"},
    {"a label that is too long is left out",
     "node_hwmon_sensor_label{chip=\"c\",label=\""
     "0123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789012345678901234567890123456789012345678901234567890123456789"
     "\",sensor=\"in0\"} 1\n",
     0, 0, nullptr},
    {"infinities and exponents",
     "x_total{} +Inf\ny -Inf\nz NaN\nnode_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 1.5E+2\n", 1,
     150, nullptr},
};

TEST(NodeMetrics, TheFormsOfTheFormatAreRead) {
    for (const Accepted& c : kAccepted) {
        SCOPED_TRACE(c.what);
        NodeMetrics metrics;
        std::string problem;
        ASSERT_EQ(ParseNodeMetrics(c.text, &metrics, &problem), B_OK) << problem;
        ASSERT_EQ(metrics.busySeconds.size(), c.cpus);
        if (c.cpus > 0) {
            EXPECT_DOUBLE_EQ(metrics.busySeconds.back(), c.busyOfLast);
        }
        if (c.label == nullptr) {
            EXPECT_TRUE(metrics.labels.empty());
        } else {
            ASSERT_EQ(metrics.labels.size(), 1u);
            EXPECT_EQ(metrics.labels[0].label, c.label);
        }
    }
}

struct Refused {
    const char* text;
    const char* problem;
};

const Refused kRefused[] = {
    {"<html>Not Found</html>\n", "line 1: a series has no metric name"},
    {"a 1\nb{x=\"1\" 2\n", "line 2: labels are not separated by ','"},
    {"b{x=1} 2\n", "line 1: a label value is not a closed, quoted text"},
    {"b{x=\"1} 2\n", "line 1: a label value is not a closed, quoted text"},
    {"b{x=\"\\t\"} 2\n", "line 1: a label value is not a closed, quoted text"},
    {"b{x} 2\n", "line 1: a label has no '='"},
    {"b{=\"1\"} 2\n", "line 1: a label has no name"},
    {"b\n", "line 1: a series has no value that is a number"},
    {"b 0x10\n", "line 1: a series has no value that is a number"},
    {"b 1 2 3\n", "line 1: a series has more than a value and a time stamp"},
    {"b 1 2.5\n", "line 1: a series has a time stamp that is not a whole number"},
    {"b{a=\"\",b=\"\",c=\"\",d=\"\",e=\"\",f=\"\",g=\"\",h=\"\",i=\"\",j=\"\",k=\"\",l=\"\","
     "m=\"\",n=\"\",o=\"\",p=\"\",q=\"\",r=\"\",s=\"\",t=\"\",u=\"\",v=\"\",w=\"\",x=\"\","
     "y=\"\",z=\"\",aa=\"\",ab=\"\",ac=\"\",ad=\"\",ae=\"\",af=\"\",ag=\"\"} 1\n",
     "line 1: a series has too many labels"},
};

TEST(NodeMetrics, AReplyNotInTheFormatIsRefusedWithTheLineAndWhy) {
    for (const Refused& c : kRefused) {
        SCOPED_TRACE(c.text);
        NodeMetrics metrics;
        std::string problem;
        EXPECT_EQ(ParseNodeMetrics(c.text, &metrics, &problem), B_BAD_DATA);
        EXPECT_EQ(problem, c.problem);
        EXPECT_TRUE(metrics.busySeconds.empty());
    }
}

TEST(NodeMetrics, AReplyOverTheLimitIsRefused) {
    const std::string text(BPrivate::kMaxMetricsReply + 1, '#');
    NodeMetrics metrics;
    std::string problem;
    EXPECT_EQ(ParseNodeMetrics(text, &metrics, &problem), B_BAD_DATA);
    EXPECT_EQ(problem, "the reply is longer than 4 MiB");
}

TEST(NodeMetrics, ChipSeriesPastTheBoundAreLeftOut) {
    std::string text;
    for (size_t i = 0; i < BPrivate::kMaxHwmonSeries + 10; i++)
        text += "node_hwmon_temp_celsius{chip=\"c\",sensor=\"temp" + std::to_string(i) + "\"} 40\n";
    NodeMetrics metrics;
    std::string problem;
    ASSERT_EQ(ParseNodeMetrics(text, &metrics, &problem), B_OK) << problem;
    EXPECT_EQ(metrics.readings.size(), BPrivate::kMaxHwmonSeries);
}

} // namespace
