// The libsensors source against a fake hardware-monitor tree. Each test runs
// in a child process with its own user and mount namespaces, where a tmpfs
// over /sys/class holds the chips the test describes; libsensors reads its
// configuration from /dev/null, so the system's sensors.conf stays out.

#include "ChildProcess.h"
#include "FakeHwmon.h"
#include "TempFolder.h"
#include "device/DeviceTable.h"

#include <File.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kDevice = "/dev/misc/lm78";
constexpr int kNamespaceRefused = 77;

std::string ReadDevice(BFile& file) {
    char buffer[1024];
    ssize_t length = file.Read(buffer, sizeof(buffer));
    return length < 0 ? std::string("<error>") : std::string(buffer, static_cast<size_t>(length));
}

// Reads until the report no longer holds text: the source looks again for an
// input that is away every few seconds.
std::string ReadUntilGone(BFile& device, const char* text) {
    std::string report;
    for (int tries = 0; tries < 80; tries++) {
        report = ReadDevice(device);
        if (report.find(text) == std::string::npos)
            break;
        usleep(100000);
    }
    return report;
}

std::string ReadPath(const char* path) {
    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return "<cannot open>";
    std::string text;
    for (std::string part; !(part = ReadDevice(file)).empty() && part != "<error>";)
        text += part;
    return text;
}

const char kLm78Report[] = "lm78 656\n"
                           "IN0: 112\nIN1: 100\nIN2: 206\nIN3: 187\nIN4: 198\nIN5: 37\nIN6: 45\n"
                           "IN7: none\nIN8: none\n"
                           "TEMP0: 45\nTEMP1: 50\nTEMP2: none\n"
                           "FAN0: 225\nFAN1: 0\nFAN2: none\n";

class SensorsSourceTest : public ::testing::Test {
protected:
    // Runs body in a child inside the fake tree; its expectations print there
    // and fail this test through its exit status.
    void RunInFakeTree(const std::function<void()>& body) {
        std::string runtime = folder.MakeFolder("runtime", 0700);
        ChildProcess child([&](int messageFd) {
            std::string refused = EnterFakeSysClass();
            if (!refused.empty()) {
                (void)!write(messageFd, refused.data(), refused.size());
                return kNamespaceRefused;
            }
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("LM78_SENSORS_CONFIG", "/dev/null", 1);
            unsetenv("LM78_SOURCE");
            body();
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
        ASSERT_TRUE(child.Started());
        std::string message = child.Message(60000);
        int status = child.Wait(60000);
        if (status == kNamespaceRefused) {
            // Root may always make the namespaces, as CI runs: a refusal there
            // is a fault, not a reason to skip.
            ASSERT_NE(geteuid(), 0u) << message;
            GTEST_SKIP() << "this machine refuses a private user and mount namespace (" << message
                         << "); the libsensors source is not tested here";
        }
        EXPECT_EQ(status, 0) << "the checks in the fake tree failed (see above)";
    }

    TempFolder folder;
};

TEST_F(SensorsSourceTest, TheChipsInputsAreServedAsRegisterReadings) {
    RunInFakeTree([] {
        AddBoard();
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        EXPECT_EQ(ReadDevice(device), kLm78Report);
    });
}

TEST_F(SensorsSourceTest, TheSourcesPathNamesTheChipsAndTheInputOfEachLineAndWhy) {
    RunInFakeTree([] {
        AddBoard();
        std::string text = ReadPath("/dev/misc/lm78-sources");
        const char* const lines[] = {
            "source: libsensors\n",
            "chip: lm78-isa-0290, the board's monitor chip\n",
            "chip: coretemp-isa-0000, the processor\n",
            "IN4: lm78-isa-0290 in4 \"in4\", the LM78's own channel for this line\n",
            "IN7: none\n",
            "TEMP1: coretemp-isa-0000 temp1 \"Package id 0\", the processor\n",
            "TEMP0: lm78-isa-0290 temp1 \"temp1\", another board temperature\n",
            "FAN2: none\n",
        };
        for (const char* line : lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << text;
        EXPECT_EQ(text.find("in use by"), std::string::npos) << "nobody holds the device";
    });
}

// A rail goes to the line its label names; an unlabelled channel of the LM78
// family is the line of its number.
TEST_F(SensorsSourceTest, LabelsChooseTheLinesOfVoltageInputs) {
    RunInFakeTree([] {
        AddChip("hwmon0", {"w83781d",
                           {"platform", "w83781d.656"},
                           {{"in0", "12000", "+12V"},
                            {"in1", "-5000", "-5V"},
                            {"in2", "1600", ""},
                            {"in3", "5000", "+5V"},
                            {"fan1", "3000", ""}}});
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        std::string report = ReadDevice(device);
        EXPECT_EQ(report.rfind("w83781d\nIN0: none\nIN1: none\nIN2: 100\nIN3: 187\nIN4: 198\n"
                               "IN5: none\nIN6: 45\nIN7: none\nIN8: none\n",
                               0),
                  0u)
            << report;
    });
}

// sensors.conf names, scales and hides inputs, and the rule takes them as
// the configuration leaves them: the file replaces the system's own.
TEST_F(SensorsSourceTest, SensorsConfLabelsComputesAndIgnoresAreHonoured) {
    const std::string config = folder.Write("sensors.conf", "chip \"nct6775-*\"\n"
                                                            "    label in1 \"+12V\"\n"
                                                            "    compute in1 @*12, @/12\n"
                                                            "    label in5 \"-12V\"\n"
                                                            "    ignore temp1\n");
    RunInFakeTree([&] {
        setenv("LM78_SENSORS_CONFIG", config.c_str(), 1);
        AddMachine(*FindMachine("Intel desktop"));
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        std::string report = ReadDevice(device);
        // 1.01 V measured, 12.12 V computed: register 200 of the +12 V line.
        EXPECT_NE(report.find("IN4: 200\n"), std::string::npos) << report;
        // A -12 V label on a channel that reads 0.84 V does not fit the line.
        EXPECT_NE(report.find("IN5: none\n"), std::string::npos) << report;
        // SYSTIN is ignored: the socket's input moves up, and nothing follows
        // it but the auxiliary input.
        EXPECT_NE(report.find("TEMP0: 39\nTEMP1: 52\nTEMP2: 93\n"), std::string::npos) << report;
        std::string text = ReadPath("/dev/misc/lm78-sources");
        EXPECT_NE(text.find("IN4: nct6775-isa-0290 in1 \"+12V\", the rail its label names\n"),
                  std::string::npos)
            << text;
    });
}

TEST_F(SensorsSourceTest, AChipWithOnlyTemperaturesIsUsedWhenNoneHasMore) {
    RunInFakeTree([] {
        AddChip("hwmon0", CoretempChip(0, 50, 52));
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        EXPECT_EQ(ReadDevice(device), "lm78 0\nIN0: none\nIN1: none\nIN2: none\nIN3: none\n"
                                      "IN4: none\nIN5: none\nIN6: none\nIN7: none\nIN8: none\n"
                                      "TEMP0: none\nTEMP1: 50\nTEMP2: none\n"
                                      "FAN0: none\nFAN1: none\nFAN2: none\n");
    });
}

TEST_F(SensorsSourceTest, WithoutAChipNothingIsPublished) {
    RunInFakeTree([] {
        BFile device(kDevice, B_READ_ONLY);
        EXPECT_EQ(device.InitCheck(), B_ENTRY_NOT_FOUND);
    });
}

// The device is published exactly when the rule gives some line an input,
// whichever of its steps gives the first.
TEST_F(SensorsSourceTest, TheDeviceIsPublishedWhenTheRuleGivesAnyLineAnInput) {
    const FakeDevice board = {"platform", "nct6775.656"};
    struct Case {
        const char* name;
        std::vector<FakeChip> chips;
        bool published;
    };
    const Case cases[] = {
        {"chips that feed no line", {NvmeChip(), BatteryChip()}, false},
        {"a processor whose sensor is not connected", {CoretempChip(0, 0, 0)}, false},
        {"a processor's temperature", {CoretempChip(0, 50, 52)}, true},
        {"a board chip's fan alone", {{"nct6775", board, {{"fan1", "1200", ""}}}}, true},
        {"an LM78's unlabelled channel alone",
         {{"lm78", {"platform", "lm78.656"}, {{"in3", "5000", ""}}}},
         true},
        {"a board chip's unlabelled voltage alone",
         {{"nct6775", board, {{"in3", "5000", ""}}}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunInFakeTree([&] {
            AddMachine({c.name, c.chips});
            EXPECT_EQ(BPrivate::FindDeviceModule(kDevice, nullptr) != nullptr, c.published);
            BFile device(kDevice, B_READ_ONLY);
            EXPECT_EQ(device.InitCheck(), c.published ? B_OK : B_ENTRY_NOT_FOUND);
        });
    }
}

TEST_F(SensorsSourceTest, ReadingsAreFreshAndARenumberedChipIsFoundAgain) {
    RunInFakeTree([] {
        AddBoard();
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        EXPECT_EQ(ReadDevice(device), kLm78Report);

        WriteText("/sys/class/hwmon/hwmon0/temp1_input", "47000\n");
        EXPECT_NE(ReadDevice(device).find("TEMP0: 47\n"), std::string::npos)
            << "every read takes the current values";

        // The kernel numbers the chip anew, as after a module reload.
        ASSERT_EQ(rename("/sys/class/hwmon/hwmon0", "/sys/class/hwmon/hwmon5"), 0);
        std::string lost = ReadDevice(device);
        EXPECT_NE(lost.find("IN0: none\n"), std::string::npos) << lost;
        EXPECT_NE(lost.find("TEMP0: none\n"), std::string::npos) << "not a stale value: " << lost;
        EXPECT_NE(lost.find("FAN0: none\n"), std::string::npos) << lost;
        EXPECT_NE(lost.find("TEMP1: 50\n"), std::string::npos) << "the CPU chip still reads";

        std::string found = ReadDevice(device);
        EXPECT_NE(found.find("IN0: 112\n"), std::string::npos) << found;
        EXPECT_NE(found.find("TEMP0: 47\n"), std::string::npos) << found;
        EXPECT_NE(found.find("FAN0: 225\n"), std::string::npos) << found;
    });
}

// An input that goes away leaves its own line missing, and no other input
// moves into it; when it returns it shows on that line again.
TEST_F(SensorsSourceTest, AVanishedInputReturnsToItsOwnLine) {
    RunInFakeTree([] {
        AddMachine(*FindMachine("two-socket server with a board chip"));
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        const std::string before = ReadDevice(device);
        ASSERT_NE(before.find("FAN0: 161\nFAN1: 173\nFAN2: 0\n"), std::string::npos) << before;

        const std::string fan = "/sys/class/hwmon/hwmon0/fan2_input";
        ASSERT_EQ(rename(fan.c_str(), "/sys/class/fake-devices/fan2_input"), 0);
        for (int read = 0; read < 3; read++) {
            SCOPED_TRACE(read);
            const std::string away = ReadDevice(device);
            EXPECT_NE(away.find("FAN0: none\nFAN1: 173\nFAN2: 0\n"), std::string::npos) << away;
            EXPECT_NE(away.find("TEMP1: 44\n"), std::string::npos) << away;
        }

        ASSERT_EQ(rename("/sys/class/fake-devices/fan2_input", fan.c_str()), 0);
        const std::string back = ReadUntilGone(device, "FAN0: none");
        EXPECT_EQ(back, before);
    });
}

// Losing the board's chip takes only its own lines: the processor's line
// reads on, and the board's lines return when the chip does.
TEST_F(SensorsSourceTest, TheProcessorsLineHoldsWhileTheBoardChipIsAway) {
    RunInFakeTree([] {
        AddMachine(*FindMachine("Dell laptop"));
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        const std::string before = ReadDevice(device);
        ASSERT_NE(before.find("TEMP0: 38\nTEMP1: 62\nTEMP2: 40\n"), std::string::npos) << before;

        ASSERT_EQ(rename("/sys/class/hwmon/hwmon2", "/sys/class/fake-devices/away"), 0);
        WriteText("/sys/class/hwmon/hwmon1/temp1_input", "64000\n");
        for (int read = 0; read < 3; read++) {
            SCOPED_TRACE(read);
            const std::string away = ReadDevice(device);
            EXPECT_NE(away.find("TEMP0: none\nTEMP1: 64\nTEMP2: none\nFAN0: none\nFAN1: none\n"),
                      std::string::npos)
                << away;
        }

        // It comes back under another number, as after a module reload.
        ASSERT_EQ(rename("/sys/class/fake-devices/away", "/sys/class/hwmon/hwmon7"), 0);
        const std::string back = ReadUntilGone(device, "TEMP0: none");
        EXPECT_NE(back.find("TEMP0: 38\nTEMP1: 64\nTEMP2: 40\nFAN0: 233\nFAN1: 218\n"),
                  std::string::npos)
            << back;
    });
}

// Chips of one name are told apart by their device, whatever order the
// kernel lists them in: the first thermal zone feeds the top row.
TEST_F(SensorsSourceTest, ChipsOfOneNameStandInTheOrderOfTheirDevices) {
    const auto zone = [](const char* device, const char* millidegrees) {
        return FakeChip{"acpitz", {"acpi", device}, {{"temp1", millidegrees, ""}}};
    };
    const std::vector<std::vector<FakeChip>> boots = {
        {zone("LNXTHERM:10", "61000"), zone("LNXTHERM:00", "53000"), zone("LNXTHERM:02", "30000")},
        {zone("LNXTHERM:02", "30000"), zone("LNXTHERM:00", "53000"), zone("LNXTHERM:10", "61000")},
        {zone("LNXTHERM:00", "53000"), zone("LNXTHERM:10", "61000"), zone("LNXTHERM:02", "30000")},
    };
    for (const std::vector<FakeChip>& chips : boots) {
        RunInFakeTree([&] {
            AddMachine({"thermal zones", chips});
            BFile device(kDevice, B_READ_ONLY);
            ASSERT_EQ(device.InitCheck(), B_OK);
            const std::string report = ReadDevice(device);
            EXPECT_NE(report.find("TEMP1: 53\n"), std::string::npos) << report;
        });
    }
}

// A label names a rail when the rail's name stands in it as a word, never
// inside another number and never by the reading alone.
TEST_F(SensorsSourceTest, ARailNamedInWordsFeedsItsLine) {
    struct Case {
        const char* label;
        const char* millivolts;
        const char* line; // the line it feeds, or nullptr for none
    };
    const Case cases[] = {
        {"+12V Voltage", "12000", "IN4"},
        {"12 Volt", "12000", "IN4"},
        {"+12 V", "12000", "IN4"},
        {"VIN 12V rail", "12000", "IN4"},
        {"ATX 12.0V", "12000", "IN4"},
        {"+5 Volts", "5000", "IN3"},
        {"3.3V Voltage", "3300", "IN2"},
        {"-12V", "-12000", "IN5"},
        {"\xE2\x88\x92"
         "5 V",
         "-5000", "IN6"},
        {"+1.2V", "1200", nullptr},
        {"112V", "12000", nullptr},
        {"12VSB", "12000", nullptr},
        {"P12V_AUX", "12000", nullptr},
        {"+5V Standby", "5000", nullptr},
        {"5V_SB", "5000", nullptr},
        {"12", "12000", nullptr},
        {"VIN4", "12000", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunInFakeTree([&] {
            AddChip("hwmon0",
                    {"nct6775", {"platform", "nct6775.656"}, {{"in0", c.millivolts, c.label}}});
            AddChip("hwmon1", CoretempChip(0, 50, 48));
            BFile device(kDevice, B_READ_ONLY);
            ASSERT_EQ(device.InitCheck(), B_OK);
            const std::string report = ReadDevice(device);
            for (int line = 0; line < 9; line++) {
                const std::string label = "IN" + std::to_string(line);
                const bool fed = report.find("\n" + label + ": none\n") == std::string::npos;
                EXPECT_EQ(fed, c.line != nullptr && label == c.line) << label << "\n" << report;
            }
        });
    }
}

// A thermal zone that goes away leaves its line blank rather than handing it
// to another zone of the same name, and feeds it again when it returns.
TEST_F(SensorsSourceTest, AChipOfOneNameIsFoundAgainByItsDevice) {
    RunInFakeTree([] {
        AddMachine({"two zones", {ThermalZone("LNXTHERM:01", 30), ThermalZone("LNXTHERM:00", 53)}});
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        const std::string before = ReadDevice(device);
        ASSERT_NE(before.find("TEMP1: 53\n"), std::string::npos) << before;
        EXPECT_NE(ReadPath("/dev/misc/lm78-sources")
                      .find("TEMP1: acpitz-acpi-0 (lnxsystm:00_lnxtherm:00) temp1 \"temp1\", the "
                            "ACPI thermal zone\n"),
                  std::string::npos);

        ASSERT_EQ(rename("/sys/class/hwmon/hwmon1", "/sys/class/fake-devices/away"), 0);
        for (int read = 0; read < 3; read++) {
            const std::string away = ReadDevice(device);
            EXPECT_NE(away.find("TEMP1: none\n"), std::string::npos) << away;
        }
        ASSERT_EQ(rename("/sys/class/fake-devices/away", "/sys/class/hwmon/hwmon4"), 0);
        EXPECT_EQ(ReadUntilGone(device, "TEMP1: none"), before);
    });
}

} // namespace
