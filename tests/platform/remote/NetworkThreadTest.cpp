// The network thread against small servers of the test's own on loopback:
// what it asks, how often, and what it says when a host fails.

#include "LoopbackServer.h"

#include "remote/NetworkModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using BPrivate::HostAddress;
using BPrivate::RemoteHost;

constexpr char kMetrics[] =
    "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 10\n"
    "node_cpu_seconds_total{cpu=\"1\",mode=\"user\"} 20\n"
    "node_hwmon_temp_celsius{chip=\"platform_coretemp_0\",sensor=\"temp1\"} 43\n";

RemoteHost* Watch(const std::string& text) {
    HostAddress address;
    std::string problem;
    EXPECT_EQ(BPrivate::ParseHostAddress(text, &address, &problem), B_OK) << problem;
    const BPrivate::NetworkModule* module = BPrivate::LoadNetworkModule();
    EXPECT_NE(module, nullptr);
    return module->watch(address);
}

void Sleep(int milliseconds) {
    snooze(bigtime_t(milliseconds) * 1000);
}

TEST(NetworkThread, AHostIsAskedOnceASecondForItsProcessorAndChipSeriesOnly) {
    LoopbackServer server(HttpReply("200 OK", kMetrics));
    RemoteHost* host = Watch(server.Address());
    std::string reason;
    ASSERT_EQ(host->WaitForFirstAnswer(&reason), B_OK) << reason;
    auto info = std::make_unique<system_info>();
    host->ReadSystemInfo(system_time(), info.get());
    EXPECT_EQ(info->cpu_count, 2);
    double value = 0;
    EXPECT_EQ(host->ReadingValue(system_time(), "platform_coretemp_0", "temp1", &value), B_OK);
    EXPECT_EQ(value, 43);
    EXPECT_EQ(Watch(server.Address()), host);

    Sleep(2500);
    const std::vector<std::string> requests = server.Requests();
    // Two and a half seconds: the first request and two more, not the
    // view's five a second.
    EXPECT_GE(requests.size(), 3u);
    EXPECT_LE(requests.size(), 4u);
    EXPECT_EQ(
        requests[0].rfind("GET /metrics?collect%5B%5D=cpu&collect%5B%5D=hwmon HTTP/1.1\r\n", 0), 0u)
        << requests[0];
    EXPECT_NE(requests[0].find("User-Agent: sorvane\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
}

TEST(NetworkThread, CredentialsGoOnlyIntoTheRequest) {
    LoopbackServer server(HttpReply("200 OK", kMetrics));
    RemoteHost* host = Watch("http://alice:s3cret@" + server.Address() + "/node?x=1");
    EXPECT_EQ(std::string(host->Key()), server.Address());
    std::string reason;
    ASSERT_EQ(host->WaitForFirstAnswer(&reason), B_OK) << reason;
    const std::string request = server.Requests().at(0);
    EXPECT_EQ(request.rfind("GET /node?x=1&collect%5B%5D=cpu&collect%5B%5D=hwmon ", 0), 0u)
        << request;
    // "alice:s3cret" in base64.
    EXPECT_NE(request.find("Authorization: Basic YWxpY2U6czNjcmV0\r\n"), std::string::npos)
        << request;
}

struct Failure {
    const char* what;
    std::string reply; // empty: the server never answers
    const char* reason;
};

TEST(NetworkThread, EachFailureHasItsReason) {
    const std::string big(5 * 1024 * 1024, '#');
    const std::vector<Failure> failures = {
        {"an HTTP error", HttpReply("500 Internal Server Error", "oops"), "HTTP status 500"},
        {"not the metrics", HttpReply("200 OK", "<html>hello</html>\n"),
         "the reply is not in the metrics text format (line 1: a series has no metric name)"},
        {"no processors", HttpReply("200 OK", "go_goroutines 7\n"),
         "the reply holds no node_cpu_seconds_total series"},
        {"a reply over 4 MiB, announced", HttpReply("200 OK", big),
         "the reply is longer than 4 MiB"},
        {"a reply over 4 MiB, unannounced", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big,
         "the reply is longer than 4 MiB"},
        {"a redirect to another scheme",
         HttpReply("302 Found", "", "Location: ftp://127.0.0.1/metrics\r\n"),
         "redirected to an address that is not http or https"},
        {"a host that never answers", "",
         "no answer within 900 ms; is prometheus-node-exporter running there?"},
    };
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    std::vector<RemoteHost*> hosts;
    for (const Failure& failure : failures) {
        servers.push_back(std::make_unique<LoopbackServer>(failure.reply));
        hosts.push_back(Watch(servers.back()->Address()));
    }
    RemoteHost* refused = Watch("127.0.0.1:" + std::to_string(ClosedPort()));
    for (size_t i = 0; i < failures.size(); i++) {
        SCOPED_TRACE(failures[i].what);
        std::string reason;
        EXPECT_EQ(hosts[i]->WaitForFirstAnswer(&reason), B_TIMED_OUT);
        EXPECT_EQ(reason, failures[i].reason);
    }
    std::string reason;
    EXPECT_EQ(refused->WaitForFirstAnswer(&reason), B_TIMED_OUT);
    EXPECT_EQ(reason, "connection refused; is prometheus-node-exporter running there?");
}

TEST(NetworkThread, AHostThatHangsNeverSlowsAnother) {
    LoopbackServer hanging("");
    LoopbackServer answering(HttpReply("200 OK", kMetrics));
    Watch(hanging.Address());
    RemoteHost* host = Watch(answering.Address());
    std::string reason;
    ASSERT_EQ(host->WaitForFirstAnswer(&reason), B_OK) << reason;
    // Every second the answering host is asked and stays fresh, while each
    // request to the other waits out its deadline. Three and a half seconds
    // hold the fourth request of the one and the third of the other with
    // half a second to spare for a loaded machine.
    for (int i = 0; i < 14; i++) {
        Sleep(250);
        double value;
        EXPECT_EQ(host->ReadingValue(system_time(), "platform_coretemp_0", "temp1", &value), B_OK)
            << "after " << (i + 1) * 250 << " ms";
    }
    EXPECT_GE(answering.Requests().size(), 4u);
    EXPECT_GE(hanging.Requests().size(), 3u);
}

} // namespace
