// A host seen through a Prometheus server, as a user runs it: the real
// server on loopback scrapes a real node_exporter serving a fake machine
// every second under an instance label of the fleet's own choosing, and the
// window that watches that instance through the server's query API shows
// what the machine's own window shows.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "FakeHwmon.h"
#include "FakeNode.h"
#include "ShelfLayout.h"
#include "ShelfTestSupport.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace FakeNodes;

constexpr int kWait = E2e::kMonitorWait;
constexpr int kWidth = 215;
constexpr int kHeight = 47;

// A relabelled instance, with a quote and a space that a query must carry.
constexpr char kInstance[] = "rack 1 \"nas\"";

// The server, with a store of its own in the test's folder, scraping the
// exporter at target every second under kInstance; ended by its pid.
class PrometheusServer {
public:
    PrometheusServer(const std::string& folder, int target) : fPort(ClosedPort()) {
        std::ofstream(folder + "/prometheus.yml")
            << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
               "scrape_configs:\n  - job_name: node\n    static_configs:\n"
               "      - targets: ['127.0.0.1:"
            << target
            << "']\n    relabel_configs:\n      - target_label: instance\n"
               "        replacement: 'rack 1 \"nas\"'\n";
        fServer = std::make_unique<E2e::Process>(
            std::vector<std::string>{PROMETHEUS, "--config.file=" + folder + "/prometheus.yml",
                                     "--storage.tsdb.path=" + folder + "/data",
                                     "--web.listen-address=127.0.0.1:" + std::to_string(fPort)},
            std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + folder});
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(fPort); }
    std::string Failure() const { return fServer->Stderr(); }

    // Whether the server holds the instance's processor series, asked as
    // a user would ask it.
    bool HoldsInstance() const {
        E2e::Process curl({"/usr/bin/curl", "-s", "-G", "--max-time", "1", "--data-urlencode",
                           "query=node_cpu_seconds_total{instance=\"rack 1 \\\"nas\\\"\"}",
                           Address() + "/api/v1/query"},
                          {"PATH=/usr/bin:/bin"});
        return curl.Wait(2000) == 0 && curl.Stdout().find("\"mode\":\"idle\"") != std::string::npos;
    }

private:
    int fPort;
    std::unique_ptr<E2e::Process> fServer;
};

int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        count += a[i] != b[i];
    return count + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST(PrometheusWindow, AnInstanceOnTheServerLooksAsItsMachineLooksToItself) {
    E2e::XServer server;
    ASSERT_TRUE(server.Ready()) << server.Failure();
    E2e::XClient x(server.Name());
    const FakeMachine& machine = Machines()[1];
    ASSERT_FALSE(machine.chips.empty());
    FakeNode node(machine.name, ClosedPort());
    ASSERT_TRUE(node.Ready()) << node.Failure();
    Monitors own(server), served(server);
    PrometheusServer prometheus(served.home.Root(), std::stoi(node.Key().substr(10)));
    ASSERT_TRUE(E2e::WaitUntil([&] { return prometheus.HoldsInstance(); }, 30000))
        << prometheus.Failure();

    own.Place("", 100, 100);
    // The settings file names the key with its other bytes as %XX.
    served.Place("rack%201%20%22nas%22", 100, 200);
    E2e::Process local(OnMachine(machine.name, {SORVANE}), own.Environment(""), true);
    std::vector<std::string> environment = served.Environment(kInstance);
    environment.push_back("SORVANE_PROMETHEUS=" + prometheus.Address());
    E2e::Process remote({SORVANE}, environment);
    ASSERT_NE(x.WaitForWindow(E2e::kMonitorTitle, kWait), None) << local.Stderr();
    ASSERT_NE(x.WaitForWindow(std::string(E2e::kMonitorTitle) + " (" + kInstance + ")", kWait),
              None)
        << remote.Stderr();
    int differences = -1;
    EXPECT_TRUE(E2e::WaitUntil(
        [&] {
            differences = Differences(x.ReadScreen(100, 100, kWidth, kHeight),
                                      x.ReadScreen(100, 200, kWidth, kHeight));
            return differences == 0;
        },
        kWait))
        << differences << " pixels differ";
    // And it goes on matching, scrape after scrape.
    usleep(2500000);
    EXPECT_EQ(Differences(x.ReadScreen(100, 100, kWidth, kHeight),
                          x.ReadScreen(100, 200, kWidth, kHeight)),
              0);
    EXPECT_EQ(remote.Stderr(), "");
}

// On the shelf too: a monitor added for the instance, with the server named,
// shows the machine as its own window does.
TEST(PrometheusWindow, AnInstanceOnTheShelfLooksAsItsMachineLooksToItself) {
    E2e::XServer server;
    ASSERT_TRUE(server.Ready()) << server.Failure();
    E2e::XClient x(server.Name());
    const FakeMachine& machine = Machines()[2];
    FakeNode node(machine.name, ClosedPort());
    ASSERT_TRUE(node.Ready()) << node.Failure();
    Monitors own(server);
    E2e::TestHome shelfHome;
    PrometheusServer prometheus(shelfHome.Root(), std::stoi(node.Key().substr(10)));
    ASSERT_TRUE(E2e::WaitUntil([&] { return prometheus.HoldsInstance(); }, 30000))
        << prometheus.Failure();
    std::vector<std::string> environment = ShelfTest::Environment(shelfHome, server);
    environment.push_back("SORVANE_PROMETHEUS=" + prometheus.Address());
    std::vector<std::string> commandEnvironment = ShelfTest::Environment(shelfHome);
    commandEnvironment.push_back("SORVANE_PROMETHEUS=" + prometheus.Address());
    const ShelfTest::Result added =
        ShelfTest::RunShelf({"--add-node", kInstance}, commandEnvironment);
    ASSERT_EQ(added.status, 0) << added.err;

    own.Place("", 100, 400);
    E2e::Process local(OnMachine(machine.name, {SORVANE}), own.Environment(""), true);
    E2e::Process shelf({SHELF_PROGRAM}, environment);
    const Window window = x.WaitForWindow("Shelf", kWait);
    ASSERT_NE(window, None) << shelf.Stderr();
    int left = 0, top = 0;
    ASSERT_TRUE(x.RootPosition(window, &left, &top));
    const int viewLeft = left + int(ShelfLayout::kMargin);
    const int viewTop = top + int(ShelfLayout::kMargin + ShelfLayout::kKeyHeight);
    ASSERT_NE(x.WaitForWindow(E2e::kMonitorTitle, kWait), None) << local.Stderr();
    int differences = -1;
    EXPECT_TRUE(E2e::WaitUntil(
        [&] {
            differences = Differences(x.ReadScreen(100, 400, kWidth, kHeight),
                                      x.ReadScreen(viewLeft, viewTop, kWidth, kHeight));
            return differences == 0;
        },
        kWait))
        << differences << " pixels differ; " << shelf.Stderr();
    E2e::SendDeleteWindow(x.Connection(), window);
    EXPECT_EQ(shelf.Wait(kWait), 0);
    EXPECT_EQ(shelf.Stderr(), "");
}

TEST(PrometheusWindow, AnInstanceTheServerDoesNotHoldIsSaidAtStartUp) {
    E2e::XServer server;
    ASSERT_TRUE(server.Ready()) << server.Failure();
    FakeNode node(Machines()[1].name, ClosedPort());
    ASSERT_TRUE(node.Ready()) << node.Failure();
    Monitors served(server);
    PrometheusServer prometheus(served.home.Root(), std::stoi(node.Key().substr(10)));
    ASSERT_TRUE(E2e::WaitUntil([&] { return prometheus.HoldsInstance(); }, 30000))
        << prometheus.Failure();
    std::vector<std::string> environment = served.Environment("nas:9100");
    environment.push_back("SORVANE_PROMETHEUS=" + prometheus.Address());
    E2e::Process remote({SORVANE}, environment);
    EXPECT_EQ(remote.Wait(kWait), 1);
    EXPECT_EQ(remote.Stderr(), "sorvane: nas:9100: the server holds no node_cpu_seconds_total "
                               "series of that instance\n");
}

} // namespace
