// The libsensors source against a fake hardware-monitor tree. Each test runs
// in a child process with its own user and mount namespaces, where a tmpfs
// over /sys/class holds the chips the test describes; libsensors reads its
// configuration from /dev/null, so the system's sensors.conf stays out.

#include "ChildProcess.h"
#include "FakeHwmon.h"
#include "TempFolder.h"

#include <File.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr const char* kDevice = "/dev/misc/lm78";
constexpr int kNamespaceRefused = 77;

std::string ReadDevice(BFile& file) {
    char buffer[1024];
    ssize_t length = file.Read(buffer, sizeof(buffer));
    return length < 0 ? std::string("<error>") : std::string(buffer, static_cast<size_t>(length));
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
                           "IN7: 0\nIN8: 0\n"
                           "TEMP0: 45\nTEMP1: 50\nTEMP2: 52\n"
                           "FAN0: 225\nFAN1: 0\nFAN2: 255\n";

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
        if (status == kNamespaceRefused)
            GTEST_SKIP() << "this machine refuses a private user and mount namespace (" << message
                         << "); the libsensors source is not tested here";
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

TEST_F(SensorsSourceTest, TheSourcesPathNamesTheChipAndInputOfEachLine) {
    RunInFakeTree([] {
        AddBoard();
        std::string text = ReadPath("/dev/misc/lm78-sources");
        EXPECT_NE(text.find("source: libsensors chip lm78-isa-0290\n"), std::string::npos) << text;
        EXPECT_NE(text.find("IN4: lm78-isa-0290 in4 \"in4\"\n"), std::string::npos) << text;
        EXPECT_NE(text.find("IN7: missing\n"), std::string::npos) << text;
        EXPECT_NE(text.find("TEMP1: coretemp-isa-0000 temp1 \"Package id 0\"\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("FAN2: missing\n"), std::string::npos) << text;
    });
}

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
        EXPECT_EQ(report.rfind("w83781d\nIN0: 100\nIN1: 0\nIN2: 0\nIN3: 187\nIN4: 198\nIN5: 271\n"
                               "IN6: 45\nIN7: 0\nIN8: 0\n",
                               0),
                  0u)
            << report;
    });
}

TEST_F(SensorsSourceTest, AChipWithOnlyTemperaturesIsUsedWhenNoneHasMore) {
    RunInFakeTree([] {
        AddChip("hwmon0", CoretempChip(0, 50, 52));
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        EXPECT_EQ(ReadDevice(device), "lm78 0\nIN0: 0\nIN1: 0\nIN2: 0\nIN3: 0\nIN4: 0\nIN5: 271\n"
                                      "IN6: 204\nIN7: 0\nIN8: 0\nTEMP0: 50\nTEMP1: 52\nTEMP2: 51\n"
                                      "FAN0: 255\nFAN1: 255\nFAN2: 255\n");
    });
}

TEST_F(SensorsSourceTest, WithoutAChipNothingIsPublished) {
    RunInFakeTree([] {
        BFile device(kDevice, B_READ_ONLY);
        EXPECT_EQ(device.InitCheck(), B_ENTRY_NOT_FOUND);
    });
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
        EXPECT_NE(lost.find("IN0: 0\n"), std::string::npos) << lost;
        EXPECT_NE(lost.find("TEMP0: 0\n"), std::string::npos) << "not a stale value: " << lost;
        EXPECT_NE(lost.find("FAN0: 255\n"), std::string::npos) << lost;
        EXPECT_NE(lost.find("TEMP1: 50\n"), std::string::npos) << "the CPU chip still reads";

        std::string found = ReadDevice(device);
        EXPECT_NE(found.find("IN0: 112\n"), std::string::npos) << found;
        EXPECT_NE(found.find("TEMP0: 47\n"), std::string::npos) << found;
        EXPECT_NE(found.find("FAN0: 225\n"), std::string::npos) << found;
    });
}

} // namespace
