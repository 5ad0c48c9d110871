#ifndef TESTS_E2E_REMOTE_FAKE_NODE_H
#define TESTS_E2E_REMOTE_FAKE_NODE_H

// Real node_exporters on loopback, each serving a fake machine's chips and
// processors, and users' monitors beside them, for the tests that watch other
// hosts.
#include "E2eHarness.h"
#include "LoopbackServer.h"
#include "MonitorRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace FakeNodes {

inline bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return accepted;
}

// argv on the fake machine, whose processors the host's arguments give.
inline std::vector<std::string> OnMachine(const std::string& machine,
                                          const std::vector<std::string>& processors,
                                          const std::vector<std::string>& argv) {
    std::vector<std::string> host = {FAKE_CHIP_HOST, "--machine", machine};
    host.insert(host.end(), processors.begin(), processors.end());
    host.insert(host.end(), argv.begin(), argv.end());
    return host;
}

// By default the fake machine has as many idle processors as this one: a
// monitor counts the processors the kernel lists as present, whatever
// /proc/stat shows.
inline std::vector<std::string> OnMachine(const std::string& machine,
                                          const std::vector<std::string>& argv) {
    return OnMachine(machine, {"--processors", std::to_string(sysconf(_SC_NPROCESSORS_CONF))},
                     argv);
}

// node_exporter serving one fake machine on a loopback port, ended with the
// object (by the pid of the host process, whose end ends it).
class FakeNode {
public:
    // extra: the exporter's own arguments; processors: the fake machine's
    // host's (--processors N or --proc-stat FILE), by default OnMachine's.
    FakeNode(const std::string& machine, int port, std::vector<std::string> extra = {},
             std::vector<std::string> processors = {})
        : fPort(port) {
        std::vector<std::string> argv = {
            NODE_EXPORTER, "--web.listen-address=127.0.0.1:" + std::to_string(port),
            "--collector.disable-defaults", "--collector.cpu", "--collector.hwmon"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        fHost = std::make_unique<E2e::Process>(
            processors.empty() ? OnMachine(machine, argv) : OnMachine(machine, processors, argv),
            std::vector<std::string>{"PATH=/usr/bin:/bin"}, true);
        fReady = E2e::WaitUntil([this] { return Accepts(fPort); }, E2e::kMonitorWait);
    }

    bool Ready() const { return fReady; }
    std::string Failure() const { return fHost->Stderr(); }
    std::string Key() const { return "127.0.0.1:" + std::to_string(fPort); }

    // Ends the exporter and waits until its port refuses connections.
    bool Stop() {
        fHost.reset();
        return E2e::WaitUntil([this] { return !Accepts(fPort); }, E2e::kMonitorWait);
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

    // Without the caller's choice of certificates: a test names its own.
    std::vector<std::string> Environment(const std::string& key) const {
        std::vector<std::string> environment;
        for (const std::string& entry : fServer.Environment(home)) {
            if (entry.rfind("SSL_CERT_FILE=", 0) != 0)
                environment.push_back(entry);
        }
        if (!key.empty())
            environment.push_back("SORVANE_NODE=" + key);
        return environment;
    }

    E2e::TestHome home;

private:
    const E2e::XServer& fServer;
};

} // namespace FakeNodes

#endif // TESTS_E2E_REMOTE_FAKE_NODE_H
