#ifndef TESTS_E2E_MONITOR_RUN_H
#define TESTS_E2E_MONITOR_RUN_H

// The monitor run as a user runs it, for end-to-end tests: one X server and
// one home of the test's own, the program started in them with a sensor
// source, and its window.
//
//   E2e::MonitorRun m;
//   ASSERT_TRUE(m.server.Ready()) << m.server.Failure();
//   m.WriteSettings(E2e::LittleEndian({300, 200}));
//   ASSERT_NE(m.Start({SORVANE}, "simulated"), None);
//   EXPECT_TRUE(m.WaitForPosition(300, 200));
//   EXPECT_EQ(m.Close(), 0);

#include "E2eHarness.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace E2e {

constexpr int kMonitorWait = 10000;
constexpr const char* kMonitorTitle = "BP6 CPU Monitor";

// Singles as the settings file holds them: little-endian IEEE 754.
inline std::vector<unsigned char> LittleEndian(std::initializer_list<float> values) {
    std::vector<unsigned char> bytes;
    for (float value : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        for (int i = 0; i < 4; i++)
            bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return bytes;
}

class MonitorRun {
public:
    explicit MonitorRun(const XServerOptions& options = {}) : server(options) {
        if (server.Ready())
            x = std::make_unique<XClient>(server.Name());
    }

    std::string SettingsPath() const { return home.ConfigHome() + "/Sorvane_settings"; }
    std::string ReportPath() const { return home.Root() + "/report"; }

    void WriteSettings(const std::vector<unsigned char>& bytes) const {
        std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<unsigned char> ReadSettings() const {
        std::ifstream in(SettingsPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Written aside and renamed into place, as a report writer should, so
    // the monitor never reads half a file.
    bool WriteReport(const std::string& text) const {
        const std::string aside = ReportPath() + ".new";
        std::ofstream(aside, std::ios::binary) << text;
        return std::rename(aside.c_str(), ReportPath().c_str()) == 0;
    }

    // The server's environment with the home's folders and, unless empty,
    // the sensor source.
    std::vector<std::string> Environment(const std::string& source) const {
        std::vector<std::string> environment = server.Environment(home);
        if (!source.empty())
            environment.push_back("LM78_SOURCE=" + source);
        return environment;
    }

    // Starts argv and waits for the monitor's window; None if none came.
    Window Start(const std::vector<std::string>& argv, const std::string& source,
                 bool interactive = false) {
        program = std::make_unique<Process>(argv, Environment(source), interactive);
        window = x->WaitForWindow(kMonitorTitle, kMonitorWait);
        return window;
    }

    bool WaitForPosition(int wantX, int wantY) {
        return x->WaitForPosition(window, wantX, wantY, kMonitorWait);
    }

    // Ends the monitor politely, as a window manager's close button does;
    // its exit status.
    int Close() {
        SendDeleteWindow(x->Connection(), window);
        return program->Wait(kMonitorWait);
    }

    TestHome home;
    XServer server;
    std::unique_ptr<XClient> x;
    std::unique_ptr<Process> program;
    Window window = None;
};

} // namespace E2e

#endif // TESTS_E2E_MONITOR_RUN_H
