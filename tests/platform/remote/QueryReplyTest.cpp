// A Prometheus server's answer to a host's query: the series the monitor
// shows, the server's clock and the newest processor sample's time, and the
// query itself, whose instance value no text can break out of.

#include <gtest/gtest.h>

#include "remote/QueryReply.h"

#include <string>

namespace {

using BPrivate::ParseQueryReply;
using BPrivate::QueryReply;

std::string Series(const std::string& labels, const std::string& value) {
    return "{\"metric\":{" + labels + "},\"value\":[1700000010.5,\"" + value + "\"]}";
}

std::string Reply(const std::string& series) {
    return "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[" + series +
           "]}}";
}

const std::string kSampleTime = Series("\"__name__\":\"sorvane_sample_time\"", "1700000009.25");

std::string Cpu(int cpu, const char* mode, const char* value) {
    return Series("\"__name__\":\"node_cpu_seconds_total\",\"cpu\":\"" + std::to_string(cpu) +
                      "\",\"instance\":\"nas:9100\",\"job\":\"node\",\"mode\":\"" + mode + "\"",
                  value);
}

TEST(QueryReply, TheSeriesTheMonitorShowsAndTheTimesOfTheServersClock) {
    const std::string text = Reply(
        Cpu(0, "user", "10") + "," + Cpu(0, "idle", "100") + "," + Cpu(0, "iowait", "5") + "," +
        Cpu(1, "system", "2.5") + "," + kSampleTime + "," +
        Series("\"__name__\":\"node_hwmon_temp_celsius\",\"chip\":\"platform_coretemp_0\","
               "\"sensor\":\"temp1\"",
               "43") +
        "," +
        Series("\"__name__\":\"node_hwmon_chip_names\",\"chip\":\"platform_coretemp_0\","
               "\"chip_name\":\"coretemp\"",
               "1") +
        "," +
        Series("\"__name__\":\"node_hwmon_sensor_label\",\"chip\":\"c\",\"label\":"
               "\"+12V \\u00b0\\ud83d\\ude00\\\"\",\"sensor\":\"in4\"",
               "1") +
        "," +
        Series("\"__name__\":\"node_hwmon_fan_rpm\",\"chip\":\"c\",\"sensor\":\"fan1\"", "NaN"));
    QueryReply reply;
    std::string problem;
    ASSERT_EQ(ParseQueryReply(text, &reply, &problem), B_OK) << problem;
    ASSERT_EQ(reply.metrics.busySeconds.size(), 2u);
    EXPECT_DOUBLE_EQ(reply.metrics.busySeconds[0], 10);
    EXPECT_DOUBLE_EQ(reply.metrics.busySeconds[1], 2.5);
    EXPECT_DOUBLE_EQ(reply.evaluated, 1700000010.5);
    EXPECT_DOUBLE_EQ(reply.sampled, 1700000009.25);
    ASSERT_EQ(reply.metrics.readings.size(), 1u) << "a NaN reading is left out";
    EXPECT_EQ(reply.metrics.readings[0].chip, "platform_coretemp_0");
    EXPECT_DOUBLE_EQ(reply.metrics.readings[0].value, 43);
    ASSERT_EQ(reply.metrics.chipNames.size(), 1u);
    EXPECT_EQ(reply.metrics.chipNames[0].name, "coretemp");
    ASSERT_EQ(reply.metrics.labels.size(), 1u);
    EXPECT_EQ(reply.metrics.labels[0].label, "+12V \xc2\xb0\xf0\x9f\x98\x80\"");
}

TEST(QueryReply, WhatIsNotAnAnswerIsRefusedWithTheReason) {
    const std::string oneCpu = Cpu(0, "user", "1");
    struct Case {
        std::string text;
        const char* problem;
    };
    const Case cases[] = {
        {"", "the reply is not JSON (the reply ends early at byte 0)"},
        {"<html>", "the reply is not JSON (a value that is not JSON at byte 0)"},
        {Reply(oneCpu + "," + kSampleTime) + "x", "the reply is not JSON (text after the reply"},
        {Reply(oneCpu + "," + kSampleTime).substr(0, 60), "the reply is not JSON"},
        {"{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[\"a\x01\"]}}",
         "the reply is not JSON (a text holds a control byte"},
        {"{\"a\":\"\\q\"}", "the reply is not JSON (a text holds an unknown escape"},
        {"{\"a\":\"\\u12\"}", "the reply is not JSON (a \\u escape without four"},
        {"{\"a\":01}", "the reply is not JSON"},
        {"{\"a\":1.}", "the reply is not JSON (a number without digits after its point"},
        {std::string(40, '[') + std::string(40, ']'),
         "the reply is not JSON (the reply nests too deep"},
        {"[]", "the reply is not a query API answer"},
        {"{\"status\":\"error\",\"errorType\":\"bad_data\",\"error\":\"parse "
         "error\\n\\u001b[31m\"}",
         "the server refused the query: \"parse error\\x0a\\x1b[31m\""},
        {"{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":[]}}",
         "the reply holds no vector of series"},
        {Reply("{\"metric\":{},\"value\":[1,2]}"),
         "a series of the reply is not in the query API's form"},
        {Reply("{\"metric\":{\"__name__\":7},\"value\":[1,\"2\"]}"),
         "a series of the reply is not in the query API's form"},
        {Reply(""), "the server holds no node_cpu_seconds_total series of that instance"},
        {Reply(oneCpu), "the server holds no node_cpu_seconds_total series of that instance"},
        {Reply(kSampleTime), "the server holds no node_cpu_seconds_total series of that instance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QueryReply reply;
        std::string problem;
        EXPECT_EQ(ParseQueryReply(c.text, &reply, &problem), B_BAD_DATA);
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        EXPECT_TRUE(reply.metrics.busySeconds.empty());
    }
}

TEST(QueryReply, ALongReasonIsCutAndALongLabelIsNotKept) {
    QueryReply reply;
    std::string problem;
    const std::string refusal =
        "{\"status\":\"error\",\"error\":\"" + std::string(5000, 'x') + "\"}";
    EXPECT_EQ(ParseQueryReply(refusal, &reply, &problem), B_BAD_DATA);
    EXPECT_LT(problem.size(), 300u);
    const std::string longChip = std::string(BPrivate::kMaxLabelValue + 1, 'c');
    const std::string text = Reply(Cpu(0, "user", "1") + "," + kSampleTime + "," +
                                   Series("\"__name__\":\"node_hwmon_temp_celsius\",\"chip\":\"" +
                                              longChip + "\",\"sensor\":\"temp1\"",
                                          "40"));
    ASSERT_EQ(ParseQueryReply(text, &reply, &problem), B_OK) << problem;
    EXPECT_TRUE(reply.metrics.readings.empty());
}

// The instance goes into two label matchers as a PromQL text: whatever it
// holds, each matcher's text ends where it should.
TEST(QueryReply, TheInstanceIsQuotedSoThatNoValueChangesTheQuery) {
    struct Case {
        const char* instance;
        const char* quoted;
    };
    const Case cases[] = {
        {"nas:9100", "\"nas:9100\""},
        {"a\"} or up{b=\"", "\"a\\\"} or up{b=\\\"\""},
        {"back\\slash\\", "\"back\\\\slash\\\\\""},
        {"new\nline\x01\x7f", "\"new\\x0aline\\x01\\x7f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        const std::string query = BPrivate::HostQuery(c.instance);
        const std::string matcher = std::string("instance=") + c.quoted + "}";
        size_t count = 0;
        for (size_t at = query.find(matcher); at != std::string::npos;
             at = query.find(matcher, at + 1))
            count++;
        EXPECT_EQ(count, 2u) << query;
    }
}

} // namespace
