// A window on another machine, as a user runs one: each fake machine's chips
// served by a real node_exporter on loopback, and the window that watches it
// compared pixel for pixel with the window the same machine shows of itself;
// a host that stops and starts again; the title, settings and single launch of
// each host; what start-up says when no host answers.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "FakeHwmon.h"
#include "FakeNode.h"
#include "MonitorRun.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace FakeNodes;

constexpr int kWait = E2e::kMonitorWait;
constexpr int kWidth = 215;
constexpr int kHeight = 47;

std::string Title(const std::string& key) {
    return key.empty() ? E2e::kMonitorTitle : std::string(E2e::kMonitorTitle) + " (" + key + ")";
}

// How many pixels of the two windows' pictures differ.
int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        count += a[i] != b[i];
    return count + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

#define ASSERT_READY(thing) ASSERT_TRUE((thing).Ready()) << (thing).Failure()

TEST(RemoteWindow, EachMachineLooksThroughItsNodeExporterAsItLooksToItself) {
    E2e::XServer server;
    ASSERT_READY(server);
    E2e::XClient x(server.Name());
    struct Pair {
        const FakeMachine* machine;
        std::unique_ptr<Monitors> monitors;
        std::unique_ptr<FakeNode> node;
        std::unique_ptr<E2e::Process> local, remote;
        int x, y;
    };
    std::vector<Pair> pairs;
    for (const FakeMachine& machine : Machines()) {
        // A machine whose chips feed no line shows this machine's stop alert,
        // not a window, where another machine's device always opens.
        E2e::Process tool(OnMachine(machine.name, {LM78_TOOL}), {"PATH=/usr/bin:/bin"}, true);
        if (tool.Wait(kWait) != 0)
            continue;
        const int i = int(pairs.size());
        Pair pair{&machine,          std::make_unique<Monitors>(server),
                  nullptr,           nullptr,
                  nullptr,           20 + (i % 4) * 250,
                  20 + (i / 4) * 120};
        pair.node = std::make_unique<FakeNode>(machine.name, ClosedPort());
        ASSERT_TRUE(pair.node->Ready()) << machine.name << ": " << pair.node->Failure();
        pair.monitors->Place("", pair.x, pair.y);
        pair.monitors->Place(pair.node->Key(), pair.x, pair.y + 60);
        pair.local = std::make_unique<E2e::Process>(OnMachine(machine.name, {SORVANE}),
                                                    pair.monitors->Environment(""), true);
        pair.remote = std::make_unique<E2e::Process>(std::vector<std::string>{SORVANE},
                                                     pair.monitors->Environment(pair.node->Key()));
        pairs.push_back(std::move(pair));
    }
    ASSERT_GE(pairs.size(), 10u);
    for (Pair& pair : pairs) {
        SCOPED_TRACE(pair.machine->name);
        ASSERT_NE(x.WaitForWindow(Title(""), kWait), None) << pair.local->Stderr();
        ASSERT_NE(x.WaitForWindow(Title(pair.node->Key()), kWait), None) << pair.remote->Stderr();
        // Once both have read their sensors, the pictures match, and keep
        // matching tick after tick.
        int differences = -1;
        const bool same = E2e::WaitUntil(
            [&] {
                differences = Differences(x.ReadScreen(pair.x, pair.y, kWidth, kHeight),
                                          x.ReadScreen(pair.x, pair.y + 60, kWidth, kHeight));
                return differences == 0;
            },
            kWait);
        EXPECT_TRUE(same) << differences << " pixels differ";
        usleep(1200000);
        EXPECT_EQ(Differences(x.ReadScreen(pair.x, pair.y, kWidth, kHeight),
                              x.ReadScreen(pair.x, pair.y + 60, kWidth, kHeight)),
                  0);
        // Something was drawn: the readouts are not all black.
        const std::vector<uint32_t> picture = x.ReadScreen(pair.x, pair.y, kWidth, kHeight);
        EXPECT_NE(std::count(picture.begin(), picture.end(), 0u), long(picture.size()));
        EXPECT_EQ(pair.remote->Stderr(), "");
    }
}

// The readouts' columns, temperatures and fans, in the window's picture.
bool ReadoutsBlank(const std::vector<uint32_t>& picture) {
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            if ((x < 28 || x >= 170) && picture[size_t(y * kWidth + x)] != 0)
                return false;
        }
    }
    return true;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

TEST(RemoteWindow, AHostThatStopsGoesBlankAndComesBackWhenItAnswersAgain) {
    E2e::XServer server;
    ASSERT_READY(server);
    E2e::XClient x(server.Name());
    const int port = ClosedPort();
    auto node = std::make_unique<FakeNode>("Dell laptop", port);
    ASSERT_READY(*node);
    Monitors monitors(server);
    monitors.Place(node->Key(), 100, 100);
    E2e::Process remote({SORVANE}, monitors.Environment(node->Key()));
    ASSERT_NE(x.WaitForWindow(Title(node->Key()), kWait), None) << remote.Stderr();
    ASSERT_TRUE(E2e::WaitUntil(
        [&] { return !ReadoutsBlank(x.ReadScreen(100, 100, kWidth, kHeight)); }, kWait));
    // The bars settle after their first ticks.
    usleep(1500000);
    const std::vector<uint32_t> live = x.ReadScreen(100, 100, kWidth, kHeight);

    ASSERT_TRUE(node->Stop());
    const auto stopped = std::chrono::steady_clock::now();
    // Never the last values frozen as if live: blank within two missed
    // requests and the next sensor refresh.
    EXPECT_TRUE(E2e::WaitUntil(
        [&] { return ReadoutsBlank(x.ReadScreen(100, 100, kWidth, kHeight)); }, kWait));
    EXPECT_LE(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(4500));
    EXPECT_TRUE(E2e::WaitUntil(
        [&] { return Count(remote.Stderr(), node->Key() + ": connection refused\n") == 1; }, kWait))
        << remote.Stderr();
    usleep(2000000);
    EXPECT_TRUE(ReadoutsBlank(x.ReadScreen(100, 100, kWidth, kHeight)));

    node = std::make_unique<FakeNode>("Dell laptop", port);
    ASSERT_READY(*node);
    int differences = -1;
    EXPECT_TRUE(E2e::WaitUntil(
        [&] {
            differences = Differences(x.ReadScreen(100, 100, kWidth, kHeight), live);
            return differences == 0;
        },
        kWait))
        << differences << " pixels differ";
    EXPECT_EQ(Count(remote.Stderr(), node->Key() + ": connection refused\n"), 1u);
    EXPECT_EQ(Count(remote.Stderr(), node->Key() + ": answering again\n"), 1u) << remote.Stderr();
    EXPECT_TRUE(remote.Running());
}

TEST(RemoteWindow, EachHostHasItsTitleItsPositionAndOneCopy) {
    E2e::XServer server;
    ASSERT_READY(server);
    E2e::XClient x(server.Name());
    FakeNode node("Intel desktop", ClosedPort());
    ASSERT_READY(node);
    Monitors monitors(server);
    monitors.Place("", 20, 20);
    monitors.Place(node.Key(), 300, 200);
    std::vector<std::string> localEnvironment = monitors.Environment("");
    localEnvironment.push_back("LM78_SOURCE=simulated");
    E2e::Process local({SORVANE}, localEnvironment);
    E2e::Process remote({SORVANE}, monitors.Environment(node.Key()));
    const Window localWindow = x.WaitForWindow(Title(""), kWait);
    const Window remoteWindow = x.WaitForWindow(Title(node.Key()), kWait);
    ASSERT_NE(localWindow, None) << local.Stderr();
    ASSERT_NE(remoteWindow, None) << remote.Stderr();
    EXPECT_TRUE(x.WaitForPosition(localWindow, 20, 20, kWait));
    EXPECT_TRUE(x.WaitForPosition(remoteWindow, 300, 200, kWait));

    // A second launch for the host, by the same key or another way to write
    // it, only brings the running window to the front.
    for (const std::string& address : {node.Key(), "http://" + node.Key() + "/metrics"}) {
        SCOPED_TRACE(address);
        E2e::Process again({SORVANE}, monitors.Environment(address));
        EXPECT_EQ(again.Wait(kWait), 0) << again.Stderr();
    }
    EXPECT_TRUE(local.Running());
    EXPECT_TRUE(remote.Running());

    E2e::SendDeleteWindow(x.Connection(), remoteWindow);
    EXPECT_EQ(remote.Wait(kWait), 0) << remote.Stderr();
    std::ifstream saved(monitors.home.ConfigHome() + "/Sorvane_settings@" + node.Key(),
                        std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(saved)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, E2e::LittleEndian({300, 200}));
    E2e::SendDeleteWindow(x.Connection(), localWindow);
    EXPECT_EQ(local.Wait(kWait), 0) << local.Stderr();
}

struct StartFailure {
    std::string address;
    int status;
    std::string message;
};

TEST(RemoteWindow, StartUpWithoutAnAnswerSaysWhyAndShowsNoWindow) {
    E2e::XServer server;
    ASSERT_READY(server);
    E2e::XClient x(server.Name());
    Monitors monitors(server);
    const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
    const std::vector<StartFailure> failures = {
        {closed, 1,
         "sorvane: " + closed +
             ": connection refused; is prometheus-node-exporter "
             "running there?\n"},
        {"http://alice:s3cret@nas:99999", 2,
         "sorvane: SORVANE_NODE: port \"99999\" is not a number from 1 to 65535\n"},
        {"ftp://nas", 2,
         "sorvane: SORVANE_NODE: only http:// and https:// addresses can be "
         "watched\n"},
    };
    for (const StartFailure& failure : failures) {
        SCOPED_TRACE(failure.address);
        E2e::Process program({SORVANE}, monitors.Environment(failure.address));
        EXPECT_EQ(program.Wait(kWait), failure.status);
        EXPECT_EQ(program.Stderr(), failure.message);
    }
    EXPECT_EQ(x.FindWindow(Title(closed)), None);
}

// A home server's own certificate: refused against the system's store,
// trusted when SSL_CERT_FILE names it.
TEST(RemoteWindow, TlsIsVerifiedAgainstTheSystemsCertificatesOrSslCertFile) {
    E2e::XServer server;
    ASSERT_READY(server);
    E2e::XClient x(server.Name());
    Monitors monitors(server);
    const std::string folder = monitors.home.Root();
    E2e::Process openssl({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                          "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem", "-days",
                          "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                         {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(openssl.Wait(kWait), 0) << openssl.Stderr();
    std::ofstream(folder + "/web.yml") << "tls_server_config:\n  cert_file: " << folder
                                       << "/cert.pem\n  key_file: " << folder << "/key.pem\n";
    FakeNode node("Dell laptop", ClosedPort(), {"--web.config.file=" + folder + "/web.yml"});
    ASSERT_READY(node);
    const std::string address = "https://" + node.Key();

    E2e::Process untrusted({SORVANE}, monitors.Environment(address));
    EXPECT_EQ(untrusted.Wait(kWait), 1);
    EXPECT_EQ(untrusted.Stderr().rfind("sorvane: " + address + ": certificate not trusted (", 0),
              0u)
        << untrusted.Stderr();

    std::vector<std::string> environment = monitors.Environment(address);
    environment.push_back("SSL_CERT_FILE=" + folder + "/cert.pem");
    E2e::Process trusted({SORVANE}, environment);
    const Window window = x.WaitForWindow(Title(address), kWait);
    ASSERT_NE(window, None) << trusted.Stderr();
    E2e::SendDeleteWindow(x.Connection(), window);
    EXPECT_EQ(trusted.Wait(kWait), 0) << trusted.Stderr();
    EXPECT_EQ(trusted.Stderr(), "");
}

// Busy time is everything but idle and iowait, from the exporter's cpu
// series: a host whose processors are loaded shows lit bars, and they follow
// its load from one second to the next.
TEST(RemoteWindow, TheBarsShowTheHostsLoadAndFollowIt) {
    E2e::XServer server;
    ASSERT_READY(server);
    E2e::XClient x(server.Name());
    Monitors monitors(server);
    const std::string stat = monitors.home.Root() + "/stat";
    E2e::Process loads({FAKE_PROC_STAT, "2", stat}, {"PATH=/usr/bin:/bin"});
    ASSERT_TRUE(E2e::WaitUntil([&] { return std::ifstream(stat).peek() == 'c'; }, kWait));
    FakeNode node("Dell laptop", ClosedPort(), {}, {"--proc-stat", stat});
    ASSERT_READY(node);
    monitors.Place(node.Key(), 100, 100);
    E2e::Process remote({SORVANE}, monitors.Environment(node.Key()));
    ASSERT_NE(x.WaitForWindow(Title(node.Key()), kWait), None) << remote.Stderr();
    // The bars' segments, not their outline: lit ones are neither black nor
    // the unlit or frame grey nor the marker's red.
    auto litPixels = [](const std::vector<uint32_t>& bars) {
        return std::count_if(bars.begin(), bars.end(), [](uint32_t p) {
            return p != 0 && p != 0x4b4b4b && p != 0x787878 && p != 0xff0000;
        });
    };
    usleep(1500000);
    std::vector<std::vector<uint32_t>> pictures;
    for (int i = 0; i < 10; i++) {
        pictures.push_back(x.ReadScreen(100 + 28, 100, 141, 30));
        usleep(500000);
    }
    long lit = 0;
    int changes = 0;
    for (size_t i = 0; i < pictures.size(); i++) {
        lit += litPixels(pictures[i]);
        changes += i > 0 && pictures[i] != pictures[i - 1];
    }
    EXPECT_GT(lit, 0);
    EXPECT_GE(changes, 3);
    EXPECT_EQ(remote.Stderr(), "");
}

} // namespace
