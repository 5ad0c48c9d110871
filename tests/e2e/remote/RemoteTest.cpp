// A window on another machine, as a user runs one: each fake machine's chips
// served by a real node_exporter on loopback, and the window that watches it
// compared pixel for pixel with the window the same machine shows of itself;
// a host that stops and starts again; the title, settings and single launch of
// each host; what start-up says when no host answers.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "E2eHarness.h"
#include "FakeHwmon.h"
#include "MonitorRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWait = E2e::kMonitorWait;
constexpr int kWidth = 215;
constexpr int kHeight = 47;

// A loopback port nothing listens on at the moment.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return accepted;
}

// The fake machine has as many processors as this one: a monitor counts the
// processors the kernel lists as present, whatever /proc/stat shows.
std::vector<std::string> OnMachine(const std::string& machine, std::vector<std::string> argv) {
    std::vector<std::string> host = {FAKE_CHIP_HOST, "--machine", machine, "--processors",
                                     std::to_string(sysconf(_SC_NPROCESSORS_CONF))};
    host.insert(host.end(), argv.begin(), argv.end());
    return host;
}

// node_exporter serving one fake machine on a loopback port, ended with the
// object (by the pid of the host process, whose end ends it).
class FakeNode {
public:
    FakeNode(const std::string& machine, int port, std::vector<std::string> extra = {})
        : fPort(port) {
        std::vector<std::string> argv = {
            NODE_EXPORTER, "--web.listen-address=127.0.0.1:" + std::to_string(port),
            "--collector.disable-defaults", "--collector.cpu", "--collector.hwmon"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        fHost = std::make_unique<E2e::Process>(
            OnMachine(machine, argv), std::vector<std::string>{"PATH=/usr/bin:/bin"}, true);
        fReady = E2e::WaitUntil([this] { return Accepts(fPort); }, kWait);
    }

    bool Ready() const { return fReady; }
    std::string Failure() const { return fHost->Stderr(); }
    std::string Key() const { return "127.0.0.1:" + std::to_string(fPort); }

    // Ends the exporter and waits until its port refuses connections.
    bool Stop() {
        fHost.reset();
        return E2e::WaitUntil([this] { return !Accepts(fPort); }, kWait);
    }

private:
    int fPort;
    std::unique_ptr<E2e::Process> fHost;
    bool fReady = false;
};

// One user's monitors on the shared server: a home of their own, settings
// that put each window where the test reads it.
class Monitors {
public:
    explicit Monitors(const E2e::XServer& server) : fServer(server) {}

    void Place(const std::string& key, int x, int y) const {
        const std::string name = key.empty() ? "Sorvane_settings" : "Sorvane_settings@" + key;
        const std::vector<unsigned char> bytes = E2e::LittleEndian({float(x), float(y)});
        std::ofstream(home.ConfigHome() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::vector<std::string> Environment(const std::string& key) const {
        std::vector<std::string> environment = fServer.Environment(home);
        if (!key.empty())
            environment.push_back("SORVANE_NODE=" + key);
        return environment;
    }

    E2e::TestHome home;

private:
    const E2e::XServer& fServer;
};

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
        // A machine without a chip shows this machine's stop alert, not a
        // window; its remote window is the subject of another test.
        if (machine.chips.empty())
            continue;
        const int i = int(pairs.size());
        Pair pair{&machine,          std::make_unique<Monitors>(server),
                  nullptr,           nullptr,
                  nullptr,           20 + (i % 4) * 250,
                  20 + (i / 4) * 120};
        pair.node = std::make_unique<FakeNode>(machine.name, FreePort());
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

} // namespace
