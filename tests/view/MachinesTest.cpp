// The window on the machines people run. For each fake hardware-monitor tree
// the real lm78 tool, in a private namespace, prints the report the driver
// makes there and says which input feeds each line; the monitor view then
// shows that report, and the test reads which rows and places it fills and
// which it leaves blank.

#include "FakeHwmon.h"
#include "MonitorFixture.h"
#include "TempFolder.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/wait.h>

namespace {

constexpr int kRefused = 77;

struct ToolRun {
    int status = -1;
    std::string output; // standard output and error together
};

// Runs the lm78 tool with argument (or none) on machine's tree, in a child
// that enters the namespace before it runs the tool.
ToolRun RunToolOn(const FakeMachine& machine, const char* argument, const std::string& runtime) {
    ToolRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        // A tool that hangs ends itself long before the test would.
        alarm(60);
        const std::string refused = EnterFakeSysClass();
        if (!refused.empty()) {
            (void)!write(STDOUT_FILENO, refused.data(), refused.size());
            _exit(kRefused);
        }
        AddMachine(machine);
        setenv("LM78_SENSORS_CONFIG", "/dev/null", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        unsetenv("LM78_SOURCE");
        execl(LM78_TOOL, "lm78", argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (child < 0) {
        close(out[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t length; (length = read(out[0], buffer, sizeof(buffer))) > 0;)
        run.output.append(buffer, size_t(length));
    close(out[0]);
    int status;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

// The colour ramp of the temperature column, from the cold end to the hot.
rgb_color Ramp(int32 t) {
    const int b = std::clamp(t - 20, 0, 40);
    if (b <= 19)
        return {uint8(3 * b + 15), uint8(5 * b + 140), uint8(255 - 9 * b), 255};
    return {uint8(9 * b - 105), uint8(480 - 12 * b), uint8(135 - 3 * b), 255};
}

// What one machine's window shows; nullptr for a blank row or place.
struct Expected {
    const char* machine;
    int temps[3];          // top, middle, bottom row; 0 for blank
    const char* inputs[3]; // the chip and input feeding each row, as --explain names them
    const char* fans[2];
    const char* volts[4]; // +12 V, +5 V, -5 V, -12 V
};

const Expected kExpected[] = {
    {"Intel desktop",
     {52, 33, 39},
     {"coretemp-isa-0000 temp1", "nct6775-isa-0290 temp1", "nct6775-isa-0290 temp2"},
     {"1250rpm", "0rpm"},
     {}},
    {"Core 2 desktop",
     {45, 35, 40},
     {"coretemp-isa-0000 temp2", "w83627ehf-isa-0290 temp1", "w83627ehf-isa-0290 temp2"},
     {"1500rpm", nullptr},
     {}},
    {"AMD desktop, nct6798",
     {55, 33, 39},
     {"k10temp-pci-00c3 temp1", "nct6798-isa-0290 temp1", "nct6798-isa-0290 temp2"},
     {"1250rpm", "0rpm"},
     {}},
    {"AMD desktop, it8686",
     {58, 36, 44},
     {"k10temp-pci-00c3 temp1", "it8686-isa-0a40 temp1", "it8686-isa-0a40 temp2"},
     {"1198rpm", "799rpm"},
     {}},
    {"AMD ThinkPad",
     {47, 46, 38},
     {"k10temp-pci-00c3 temp1", "thinkpad-isa-0000 temp1", "thinkpad-isa-0000 temp3"},
     {"2884rpm", nullptr},
     {}},
    {"Intel ThinkPad, first boot",
     {55, 45, 0},
     {"coretemp-isa-0000 temp1", "thinkpad-isa-0000 temp1", nullptr},
     {"2596rpm", nullptr},
     {}},
    {"Intel ThinkPad, second boot",
     {55, 45, 0},
     {"coretemp-isa-0000 temp1", "thinkpad-isa-0000 temp1", nullptr},
     {"2596rpm", nullptr},
     {}},
    {"Dell laptop",
     {62, 38, 40},
     {"coretemp-isa-0000 temp1", "dell_smm-isa-0000 temp2", "dell_smm-isa-0000 temp3"},
     {"2896rpm", "3096rpm"},
     {}},
    {"Raspberry Pi 4", {49, 0, 0}, {"cpu_thermal-virtual-0 temp1", nullptr, nullptr}, {}, {}},
    {"Raspberry Pi 5",
     {52, 53, 0},
     {"cpu_thermal-virtual-0 temp1", "rp1_adc-isa-0000 temp1", nullptr},
     {"3000rpm", nullptr},
     {}},
    {"two-socket server with a board chip",
     {44, 71, 31},
     {"coretemp-isa-0000 temp1", "coretemp-isa-0001 temp1", "nct6776-isa-0290 temp1"},
     {"4192rpm", "3901rpm"},
     {"12.1v", "5.02v", nullptr, nullptr}},
    {"server with a management controller",
     {40, 44, 0},
     {"coretemp-isa-0000 temp1", "coretemp-isa-0001 temp1", nullptr},
     {},
     {}},
    {"storage server with 72 drives",
     {57, 34, 41},
     {"coretemp-isa-0000 temp1", "nct6779-isa-0290 temp1", "nct6779-isa-0290 temp2"},
     {"2102rpm", "0rpm"},
     {"12.1v", "5.05v", nullptr, nullptr}},
    {"laptop with thermal zones only, first boot",
     {53, 0, 0},
     {"acpitz-acpi-0 (lnxsystm:00_lnxtherm:00) temp1", nullptr, nullptr},
     {},
     {}},
    {"laptop with thermal zones only, second boot",
     {53, 0, 0},
     {"acpitz-acpi-0 (lnxsystm:00_lnxtherm:00) temp1", nullptr, nullptr},
     {},
     {}},
    {"ASUS AM4 board, asus_wmi_sensors",
     {61, 34, 47},
     {"k10temp-pci-00c3 temp1", "asus_wmi_sensors-isa-0000 temp3",
      "asus_wmi_sensors-isa-0000 temp4"},
     {"1421rpm", "1130rpm"},
     {"12.1v", "5.05v", nullptr, nullptr}},
    {"MSI board, nct6687",
     {48, 35, 47},
     {"coretemp-isa-0000 temp1", "nct6687-isa-0a20 temp2", "nct6687-isa-0a20 temp1"},
     {"0rpm", "859rpm"},
     {"12.2v", "5.05v", nullptr, nullptr}},
    {"desktop with DDR5 modules",
     {51, 0, 0},
     {"coretemp-isa-0000 temp1", nullptr, nullptr},
     {},
     {}},
    {"Mac mini, applesmc",
     {55, 43, 38},
     {"coretemp-isa-0000 temp1", "applesmc-isa-0300 temp4", "applesmc-isa-0300 temp5"},
     {"1800rpm", nullptr},
     {}},
    {"RK3588 board",
     {48, 0, 0},
     {"package_thermal-virtual-0 temp1", nullptr, nullptr},
     {"2402rpm", nullptr},
     {}},
    {"board with hostile names",
     {50, 36, 38},
     {"coretemp-isa-0000 temp1", "nct6775-isa-0290 temp1", "nct6775-isa-0290 temp2"},
     {"1300rpm", nullptr},
     {}},
};

// The report line behind each row and place.
constexpr const char* kTempLines[3] = {"TEMP1", "TEMP0", "TEMP2"};
constexpr const char* kFanLines[2] = {"FAN0", "FAN1"};
constexpr const char* kVoltLines[4] = {"IN4", "IN3", "IN6", "IN5"};
constexpr float kVoltLefts[4] = {30, 65, 100, 135};

class MachinesTest : public MonitorTest {
protected:
    // The trees are read before any test starts threads: the namespace is
    // entered by a forked child, which must come from a single thread.
    static void SetUpTestSuite() {
        sFolder = new TempFolder();
        const std::string runtime = sFolder->MakeFolder("runtime", 0700);
        sRuns = new std::map<std::string, std::pair<ToolRun, ToolRun>>();
        sReversedRuns = new std::map<std::string, std::pair<ToolRun, ToolRun>>();
        for (const FakeMachine& machine : Machines()) {
            (*sRuns)[machine.name] = {RunToolOn(machine, nullptr, runtime),
                                      RunToolOn(machine, "--explain", runtime)};
            // Another boot, whose kernel listed the chips the other way round.
            FakeMachine reversed = machine;
            std::reverse(reversed.chips.begin(), reversed.chips.end());
            (*sReversedRuns)[machine.name] = {RunToolOn(reversed, nullptr, runtime),
                                              RunToolOn(reversed, "--explain", runtime)};
        }
    }
    static void TearDownTestSuite() {
        delete sReversedRuns;
        delete sRuns;
        delete sFolder;
    }

    void SetUp() override {
        MonitorTest::SetUp();
        // No processors, no bars: the whole view is the readouts.
        BPrivate::Testing::SetCpuTrace({{}});
        const ToolRun& first = sRuns->begin()->second.first;
        if (first.status == kRefused) {
            // Root may always make the namespaces, as CI runs: a refusal there
            // is a fault, not a reason to skip.
            ASSERT_NE(geteuid(), 0u) << first.output;
            GTEST_SKIP() << "this machine refuses a private user and mount namespace ("
                         << first.output << ")";
        }
    }

    static const std::pair<ToolRun, ToolRun>& Runs(const char* machine) {
        return sRuns->at(machine);
    }

    static TempFolder* sFolder;
    static std::map<std::string, std::pair<ToolRun, ToolRun>>* sRuns;
    static std::map<std::string, std::pair<ToolRun, ToolRun>>* sReversedRuns;
};

TempFolder* MachinesTest::sFolder = nullptr;
std::map<std::string, std::pair<ToolRun, ToolRun>>* MachinesTest::sRuns = nullptr;
std::map<std::string, std::pair<ToolRun, ToolRun>>* MachinesTest::sReversedRuns = nullptr;

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(MachinesTest, EachMachineFillsTheRowsItHasInputsForAndLeavesTheOthersBlank) {
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.machine);
        const auto& [report, explain] = Runs(e.machine);
        ASSERT_EQ(report.status, 0) << report.output;
        ASSERT_EQ(explain.status, 0) << explain.output;

        std::vector<ExpectedText> texts;
        for (int row = 0; row < 3; row++) {
            const std::string line = kTempLines[row];
            if (e.temps[row] == 0) {
                EXPECT_TRUE(Holds(report.output, "\n" + line + ": none\n")) << report.output;
                continue;
            }
            EXPECT_TRUE(Holds(explain.output, line + ": " + e.inputs[row] + " ")) << explain.output;
            texts.push_back({std::to_string(e.temps[row]) + "\xC2\xB0",
                             {2, 15 * float(row) + 12},
                             Ramp(e.temps[row])});
        }
        for (int fan = 0; fan < 2; fan++) {
            if (e.fans[fan] == nullptr)
                EXPECT_TRUE(Holds(report.output, std::string("\n") + kFanLines[fan] + ": none\n"))
                    << report.output;
            else
                texts.push_back({e.fans[fan], {170, 15 * float(fan) + 12}, kLabelGrey});
        }
        for (int place = 0; place < 4; place++) {
            if (e.volts[place] == nullptr)
                EXPECT_TRUE(
                    Holds(report.output, std::string("\n") + kVoltLines[place] + ": none\n"))
                    << report.output;
            else
                texts.push_back({e.volts[place], {kVoltLefts[place], 42}, kLabelGrey});
        }

        device.SetReport(report.output);
        Build();
        Redraw();
        EXPECT_TRUE(ShowsTexts(kMonitorFrame, Region(kMonitorFrame), texts)) << "after a redraw";
        // The fifth tick reads the report again and draws straight from it.
        for (int tick = 0; tick < 5; tick++)
            Tick();
        EXPECT_EQ(view->readouts, "TFVTFV");
        EXPECT_TRUE(ShowsTexts(kMonitorFrame, Region(kMonitorFrame), texts)) << "after a refresh";
        window->Lock();
        window->Quit();
        window = nullptr;
    }
}

// The same chips numbered in another order on another boot give the same
// report and the same description, line for line: every machine with its
// chips listed the other way round, and the boots measured on two.
TEST_F(MachinesTest, TheChoiceDoesNotFollowTheKernelsNumbering) {
    for (const FakeMachine& machine : Machines()) {
        SCOPED_TRACE(machine.name);
        EXPECT_EQ(sRuns->at(machine.name).first.output,
                  sReversedRuns->at(machine.name).first.output);
        EXPECT_EQ(sRuns->at(machine.name).second.output,
                  sReversedRuns->at(machine.name).second.output);
    }
    for (const char* machine : {"Intel ThinkPad", "laptop with thermal zones only"}) {
        SCOPED_TRACE(machine);
        const auto& first = Runs((std::string(machine) + ", first boot").c_str());
        const auto& second = Runs((std::string(machine) + ", second boot").c_str());
        EXPECT_EQ(first.first.output, second.first.output);
        EXPECT_EQ(first.second.output, second.second.output);
    }
}

TEST_F(MachinesTest, WithoutAUsableChipTheToolSaysWhichChipsItFoundAndTheDeviceIsAbsent) {
    const std::string message = "lm78: no board or processor sensor found on this machine "
                                "(LM78_SOURCE=simulated runs a simulated one)\n";
    const std::string found =
        "lm78: chips found: amdgpu-pci-0400, BAT0-acpi-0, drivetemp-scsi-0-0, "
        "nvme-pci-0100; none of them is a board or processor sensor\n";
    const struct {
        const char* machine;
        std::string output;
    } cases[] = {
        {"virtual machine", message},
        {"machine with a graphics card and drives only", found + message},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        const auto& [report, explain] = Runs(c.machine);
        EXPECT_EQ(report.status, 1);
        EXPECT_EQ(report.output, c.output);
        EXPECT_EQ(explain.status, 1);
        EXPECT_EQ(explain.output, c.output);
    }
}

// Chip names and labels reach the terminal with every byte it would act on
// written as an escape.
TEST_F(MachinesTest, NoSysfsByteReachesTheTerminalRaw) {
    for (const FakeMachine& machine : Machines()) {
        SCOPED_TRACE(machine.name);
        const auto& [report, explain] = Runs(machine.name);
        for (const std::string* output : {&report.output, &explain.output}) {
            for (size_t i = 0; i < output->size(); i++) {
                const auto byte = static_cast<unsigned char>((*output)[i]);
                const bool c1 = byte == 0xC2 && i + 1 < output->size() &&
                                static_cast<unsigned char>((*output)[i + 1]) >= 0x80 &&
                                static_cast<unsigned char>((*output)[i + 1]) <= 0x9F;
                ASSERT_TRUE((byte >= 0x20 && byte != 0x7F && !c1) || byte == '\n')
                    << "byte " << int(byte) << " at " << i << " of " << *output;
            }
        }
    }
    const std::string explain = Runs("board with hostile names").second.output;
    for (const char* line :
         {"chip: evil\\x1b[2J-isa-0001, a board chip\n",
          "TEMP0: nct6775-isa-0290 temp1 \"SYS\\x1b[2J\\x1b]0;owned\\x07\", the board's own "
          "temperature\n",
          "TEMP2: nct6775-isa-0290 temp2 \"CPU\\xc2\\x9b31m\", the board's processor socket\n"})
        EXPECT_TRUE(Holds(explain, line)) << line << explain;
}

} // namespace
