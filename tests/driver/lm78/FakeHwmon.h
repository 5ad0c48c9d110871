#ifndef TESTS_DRIVER_FAKE_HWMON_H
#define TESTS_DRIVER_FAKE_HWMON_H

// A fake hardware-monitor tree for libsensors: a tmpfs over /sys/class in a
// private user and mount namespace, holding the chips a test describes. Each
// chip's device sits on a bus named by its subsystem link, so libsensors names
// the chips as on real hardware (coretemp-isa-0000, k10temp-pci-00c3,
// BAT0-acpi-0, cpu_thermal-virtual-0). The machines below are the ones people
// run, with the chips their kernels expose.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline bool WriteText(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// Becomes root of a new user namespace with a private mount namespace and an
// empty tmpfs over /sys/class (not over /sys, which libsensors checks is sysfs).
inline std::string EnterFakeSysClass() {
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("unshare: ") + strerror(errno);
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return std::string("identity maps: ") + strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + strerror(errno);
    if (mount("fake-sys-class", "/sys/class", "tmpfs", 0, "mode=0755") != 0)
        return std::string("tmpfs over /sys/class: ") + strerror(errno);
    mkdir("/sys/class/hwmon", 0755);
    mkdir("/sys/class/fake-devices", 0755);
    mkdir("/sys/class/fake-buses", 0755);
    return std::string();
}

// Where a chip's device sits: the bus its subsystem link names ("platform",
// "pci", "acpi") and the kernel's name for the device ("coretemp.0",
// "0000:00:18.3", "PNP0C0A:00"). A chip without a bus has no device at all,
// as the thermal zones of a system on a chip have none.
struct FakeDevice {
    std::string bus;
    std::string name;
};

// The folder a device sits in, its bus's on a PC: the last folder of its
// sysfs path, which tells chips of one driver apart with its name.
inline std::string DeviceFolder(const FakeDevice& device) {
    if (device.bus == "pci")
        return "pci0000:00";
    if (device.bus == "acpi")
        return "LNXSYSTM:00";
    if (device.bus == "scsi")
        return "target" + device.name.substr(0, device.name.find(':')) + ":0:0";
    if (device.bus == "i2c")
        return "i2c-" + device.name.substr(0, device.name.find('-'));
    return device.bus;
}

// One input file and its label, if the driver gives one: {"temp1", "52000",
// "Package id 0"} makes temp1_input and temp1_label.
struct FakeInput {
    std::string input;
    std::string value;
    std::string label;
};

struct FakeChip {
    std::string name;
    FakeDevice device;
    std::vector<FakeInput> inputs;
};

// One hwmon class device: its name, its device and its files.
inline void AddChip(const std::string& hwmon, const FakeChip& chip) {
    std::string folder = "/sys/class/hwmon/" + hwmon;
    mkdir(folder.c_str(), 0755);
    if (!chip.device.bus.empty()) {
        std::string bus = "/sys/class/fake-buses/" + chip.device.bus;
        std::string parent = "/sys/class/fake-devices/" + DeviceFolder(chip.device);
        std::string device = parent + "/" + chip.device.name;
        mkdir(bus.c_str(), 0755);
        mkdir(parent.c_str(), 0755);
        mkdir(device.c_str(), 0755);
        symlink(bus.c_str(), (device + "/subsystem").c_str());
        symlink(device.c_str(), (folder + "/device").c_str());
    }
    WriteText(folder + "/name", chip.name + "\n");
    for (const FakeInput& input : chip.inputs) {
        WriteText(folder + "/" + input.input + "_input", input.value + "\n");
        if (!input.label.empty())
            WriteText(folder + "/" + input.input + "_label", input.label + "\n");
    }
}

// The chips of one machine, numbered hwmon0, hwmon1, ... in their order here,
// as its kernel numbered them on one boot.
struct FakeMachine {
    const char* name;
    std::vector<FakeChip> chips;
};

inline void AddMachine(const FakeMachine& machine) {
    for (size_t i = 0; i < machine.chips.size(); i++)
        AddChip("hwmon" + std::to_string(i), machine.chips[i]);
}

inline FakeChip Lm78Chip() {
    return {"lm78",
            {"platform", "lm78.656"},
            {{"in0", "1790", ""},
             {"in1", "1600", ""},
             {"in2", "3300", ""},
             {"in3", "5000", ""},
             {"in4", "12000", ""},
             {"in5", "-12000", ""},
             {"in6", "-5000", ""},
             {"temp1", "45000", ""},
             {"fan1", "3000", ""},
             {"fan2", "0", ""}}};
}

inline FakeChip CoretempChip(int socket, int package, int core) {
    const std::string id = std::to_string(socket);
    return {"coretemp",
            {"platform", "coretemp." + id},
            {{"temp1", std::to_string(package * 1000), "Package id " + id},
             {"temp2", std::to_string(core * 1000), "Core 0"},
             {"temp3", std::to_string((core - 1) * 1000), "Core 1"}}};
}

inline FakeChip K10tempChip(int tctl) {
    return {"k10temp",
            {"pci", "0000:00:18.3"},
            {{"temp1", std::to_string(tctl * 1000), "Tctl"},
             {"temp3", std::to_string((tctl - 4) * 1000), "Tccd1"}}};
}

inline FakeChip AmdgpuChip(const std::vector<FakeInput>& voltages) {
    FakeChip chip = {"amdgpu",
                     {"pci", "0000:04:00.0"},
                     {{"temp1", "45000", "edge"}, {"temp2", "47000", "junction"}}};
    chip.inputs.insert(chip.inputs.end(), voltages.begin(), voltages.end());
    return chip;
}

inline FakeChip NvmeChip() {
    return {"nvme", {"pci", "0000:01:00.0"}, {{"temp1", "38850", "Composite"}}};
}

inline FakeChip BatteryChip() {
    return {"BAT0", {"acpi", "PNP0C0A:00"}, {{"in0", "12300", ""}}};
}

inline FakeChip AcpitzChip() {
    return {"acpitz", {"acpi", "LNXTHERM:00"}, {{"temp1", "27800", ""}}};
}

// A super-I/O chip of a desktop board as its driver exposes it: the board's
// and the processor socket's temperatures, an auxiliary input that is not
// connected, five fan headers of which one turns, and nine voltage channels
// that only sensors.conf could name.
inline FakeChip NuvotonChip(const std::string& name) {
    return {name,
            {"platform", "nct6775.656"},
            {{"temp1", "33000", "SYSTIN"},
             {"temp2", "39000", "CPUTIN"},
             {"temp3", "93000", "AUXTIN0"},
             {"fan1", "0", ""},
             {"fan2", "1250", ""},
             {"fan3", "0", ""},
             {"fan4", "0", ""},
             {"fan5", "0", ""},
             {"in0", "1020", ""},
             {"in1", "1010", ""},
             {"in2", "3360", ""},
             {"in3", "3370", ""},
             {"in4", "1008", ""},
             {"in5", "840", ""},
             {"in6", "810", ""},
             {"in7", "3360", ""},
             {"in8", "3280", ""}}};
}

// A storage server's drives, each a drivetemp chip on the SCSI bus, listed
// before every other chip as its kernel listed them.
inline std::vector<FakeChip> DriveChips(int count) {
    std::vector<FakeChip> drives;
    for (int i = 0; i < count; i++)
        drives.push_back({"drivetemp",
                          {"scsi", std::to_string(i) + ":0:0:0"},
                          {{"temp1", std::to_string(30000 + 100 * i), ""}}});
    return drives;
}

inline FakeChip ThermalZone(const std::string& device, int degrees) {
    return {"acpitz", {"acpi", device}, {{"temp1", std::to_string(degrees * 1000), ""}}};
}

// A system on a chip's thermal zone, which has no device.
inline FakeChip SocZone(const std::string& name, int degrees) {
    return {name, {}, {{"temp1", std::to_string(degrees * 1000), ""}}};
}

inline FakeChip StorageServerBoard() {
    return {"nct6779",
            {"platform", "nct6775.656"},
            {{"temp1", "34000", "SYSTIN"},
             {"temp2", "41000", "CPUTIN"},
             {"fan1", "0", ""},
             {"fan2", "2100", ""},
             {"in0", "880", "Vcore"},
             {"in1", "12060", "+12V"},
             {"in4", "5040", "+5V"}}};
}

// The chips of the storage server, the drives first: seventy-five in all.
inline std::vector<FakeChip> StorageServerChips() {
    std::vector<FakeChip> chips = DriveChips(72);
    chips.push_back(NvmeChip());
    chips.push_back(StorageServerBoard());
    chips.push_back(CoretempChip(0, 57, 55));
    return chips;
}

inline FakeChip ThinkpadChip(const std::vector<FakeInput>& temperatures, int rpm) {
    FakeChip chip = {"thinkpad", {"platform", "thinkpad_hwmon"}, temperatures};
    chip.inputs.push_back({"fan1", std::to_string(rpm), ""});
    return chip;
}

inline const std::vector<FakeMachine>& Machines() {
    static const std::vector<FakeMachine> kMachines = {
        {"Intel desktop",
         {NuvotonChip("nct6775"), AcpitzChip(), CoretempChip(0, 52, 50), NvmeChip()}},
        // A processor from before package sensors: its cores only.
        {"Core 2 desktop",
         {{"w83627ehf",
           {"platform", "w83627ehf.656"},
           {{"temp1", "35000", "SYSTIN"},
            {"temp2", "40000", "CPUTIN"},
            {"fan1", "1500", ""},
            {"in0", "1250", ""}}},
          {"coretemp",
           {"platform", "coretemp.0"},
           {{"temp2", "45000", "Core 0"}, {"temp3", "44000", "Core 1"}}}}},
        {"AMD desktop, nct6798",
         {AmdgpuChip({{"in0", "800", "vddgfx"}, {"fan1", "0", ""}}), NvmeChip(), K10tempChip(55),
          NuvotonChip("nct6798")}},
        {"AMD desktop, it8686",
         {AmdgpuChip({{"in0", "800", "vddgfx"}, {"fan1", "0", ""}}),
          K10tempChip(58),
          {"it8686",
           {"platform", "it87.2624"},
           {{"temp1", "36000", ""},
            {"temp2", "44000", ""},
            {"temp3", "-55000", ""},
            {"fan1", "1200", ""},
            {"fan2", "0", ""},
            {"fan3", "800", ""},
            {"in0", "1100", ""},
            {"in1", "2000", ""},
            {"in2", "2030", ""},
            {"in3", "1690", ""},
            {"in4", "1800", ""},
            {"in5", "1210", ""},
            {"in6", "2780", ""},
            {"in7", "3320", "3VSB"},
            {"in8", "3140", "Vbat"}}}}},
        {"AMD ThinkPad",
         {AcpitzChip(), BatteryChip(),
          AmdgpuChip({{"in0", "1350", "vddgfx"}, {"in1", "900", "vddnb"}}), K10tempChip(47),
          ThinkpadChip({{"temp1", "46000", ""}, {"temp2", "-128000", ""}, {"temp3", "38000", ""}},
                       2890)}},
        {"Intel ThinkPad, first boot",
         {BatteryChip(), ThinkpadChip({{"temp1", "45000", ""}, {"temp2", "0", ""}}, 2600),
          CoretempChip(0, 55, 53), AcpitzChip()}},
        {"Intel ThinkPad, second boot",
         {ThinkpadChip({{"temp1", "45000", ""}, {"temp2", "0", ""}}, 2600), BatteryChip(),
          CoretempChip(0, 55, 53), AcpitzChip()}},
        {"Dell laptop",
         {AcpitzChip(),
          CoretempChip(0, 62, 60),
          {"dell_smm",
           {"platform", "dell_smm_hwmon"},
           {{"temp1", "61000", "CPU"},
            {"temp2", "38000", "Ambient"},
            {"temp3", "40000", "SODIMM"},
            {"fan1", "2900", "Processor Fan"},
            {"fan2", "3100", "Video Fan"}}}}},
        {"Raspberry Pi 4", {{"cpu_thermal", {}, {{"temp1", "49000", ""}}}}},
        {"Raspberry Pi 5",
         {{"cpu_thermal", {}, {{"temp1", "52000", ""}}},
          {"rp1_adc",
           {"platform", "1f000c8000.adc"},
           {{"in1", "1500", ""},
            {"in2", "1500", ""},
            {"in3", "1500", ""},
            {"in4", "1500", ""},
            {"temp1", "53000", ""}}},
          {"pwmfan", {"platform", "cooling_fan"}, {{"fan1", "3000", ""}}}}},
        {"two-socket server with a board chip",
         {{"nct6776",
           {"platform", "nct6775.656"},
           {{"temp1", "31000", "SYSTIN"},
            {"temp2", "30000", "CPUTIN"},
            {"temp3", "-128000", "AUXTIN"},
            {"fan1", "0", ""},
            {"fan2", "4200", ""},
            {"fan3", "3900", ""},
            {"in0", "900", "Vcore"},
            {"in1", "12100", "+12V"},
            {"in2", "3300", "AVCC"},
            {"in3", "3300", "+3.3V"},
            {"in4", "5020", "+5V"},
            {"in5", "1850", "-12V"},
            {"in7", "3300", "3VSB"},
            {"in8", "3100", "Vbat"}}},
          CoretempChip(1, 71, 70),
          CoretempChip(0, 44, 43)}},
        {"server with a management controller",
         {CoretempChip(0, 40, 38),
          CoretempChip(1, 44, 41),
          {"power_meter", {"acpi", "ACPI000D:00"}, {{"power1", "212000000", ""}}}}},
        // More chips than any fixed table the driver might keep, the ones
        // that matter listed last.
        {"storage server with 72 drives", StorageServerChips()},
        // Every ACPI thermal zone is acpitz-acpi-0: the zones' devices order
        // them, whatever order the kernel lists them in.
        {"laptop with thermal zones only, first boot",
         {ThermalZone("LNXTHERM:02", 30), ThermalZone("LNXTHERM:00", 53),
          ThermalZone("LNXTHERM:10", 61), BatteryChip()}},
        {"laptop with thermal zones only, second boot",
         {BatteryChip(), ThermalZone("LNXTHERM:10", 61), ThermalZone("LNXTHERM:00", 53),
          ThermalZone("LNXTHERM:02", 30)}},
        // An embedded controller that names its rails and headers in words.
        {"ASUS AM4 board, asus_wmi_sensors",
         {K10tempChip(61),
          {"asus_wmi_sensors",
           {"platform", "asus-wmi-sensors"},
           {{"in0", "1356", "CPU Core Voltage"},
            {"in1", "1200", "DRAM Voltage"},
            {"in2", "1800", "1.8V PLL Voltage"},
            {"in3", "12096", "+12V Voltage"},
            {"in4", "5040", "+5V Voltage"},
            {"in5", "3344", "3VSB Voltage"},
            {"in6", "3136", "VBAT Voltage"},
            {"in7", "1050", "SB 1.05V Voltage"},
            {"temp1", "61000", "CPU Temperature"},
            {"temp2", "39000", "CPU Socket Temperature"},
            {"temp3", "34000", "Motherboard Temperature"},
            {"temp4", "47000", "Chipset Temperature"},
            {"fan1", "0", "CPU_Opt"},
            {"fan2", "1420", "CPU Fan"},
            {"fan3", "0", "Chassis Fan 1"},
            {"fan4", "1130", "Chassis Fan 2"},
            {"fan5", "0", "AIO Pump"}}}}},
        // A board chip that labels every header: the processor's fan comes
        // first even when it stands still, then the fans that turn.
        {"MSI board, nct6687",
         {CoretempChip(0, 48, 46),
          {"nct6687",
           {"platform", "nct6687.2592"},
           {{"temp1", "47000", "CPU"},
            {"temp2", "35000", "System"},
            {"temp3", "44000", "VRM MOS"},
            {"fan1", "0", "Pump Fan"},
            {"fan2", "0", "CPU Fan"},
            {"fan3", "0", "System Fan #1"},
            {"fan4", "860", "System Fan #2"},
            {"in0", "12192", "+12V"},
            {"in1", "5060", "+5V"},
            {"in2", "1104", "CPU Vcore"}}}}},
        // Memory modules are no board: a desktop whose board chip has no
        // driver shows its processor only.
        {"desktop with DDR5 modules",
         {{"spd5118", {"i2c", "0-0051"}, {{"temp1", "41250", ""}}},
          {"spd5118", {"i2c", "0-0050"}, {{"temp1", "40500", ""}}},
          {"jc42", {"i2c", "1-0018"}, {{"temp1", "39000", ""}}},
          CoretempChip(0, 51, 49),
          NvmeChip()}},
        // The processor's die keys repeat coretemp's reading and come last.
        {"Mac mini, applesmc",
         {CoretempChip(0, 55, 53),
          {"applesmc",
           {"platform", "applesmc.768"},
           {{"temp1", "55000", "TC0D"},
            {"temp2", "56000", "TC0E"},
            {"temp3", "56000", "TC0F"},
            {"temp4", "43000", "TC0P"},
            {"temp5", "38000", "TM0P"},
            {"fan1", "1800", "Main "}}}}},
        // A mainline kernel's RK3588 zones: the package is the processor's.
        {"RK3588 board",
         {SocZone("bigcore0_thermal", 47),
          SocZone("bigcore2_thermal", 46),
          SocZone("center_thermal", 44),
          SocZone("gpu_thermal", 43),
          SocZone("littlecore_thermal", 45),
          SocZone("npu_thermal", 42),
          SocZone("package_thermal", 48),
          {"pwmfan", {"platform", "pwm-fan"}, {{"fan1", "2400", ""}}}}},
        // Only chips that are never taken: the device stays away.
        {"machine with a graphics card and drives only",
         {AmdgpuChip({}), NvmeChip(), DriveChips(1)[0], BatteryChip()}},
        // Names and labels that would be terminal escapes if printed raw.
        {"board with hostile names",
         {CoretempChip(0, 50, 48),
          {"nct6775",
           {"platform", "nct6775.656"},
           {{"temp1", "36000", "SYS\x1b[2J\x1b]0;owned\x07"},
            {"temp2", "38000",
             "CPU\xc2\x9b"
             "31m"},
            {"fan1", "1300", "\x1b[31mFan"}}},
          {"evil\x1b[2J", {"platform", "evil.1"}, {{"temp1", "31000", "\x1b[5m"}}}}},
        {"virtual machine", {}},
    };
    return kMachines;
}

inline const FakeMachine* FindMachine(const std::string& name) {
    for (const FakeMachine& machine : Machines()) {
        if (name == machine.name)
            return &machine;
    }
    return nullptr;
}

// A board as the tests and the benchmark use it: the LM78 itself, then the
// processor's own temperature chip.
inline void AddBoard() {
    AddMachine({"LM78 board", {Lm78Chip(), CoretempChip(0, 50, 52)}});
}

#endif // TESTS_DRIVER_FAKE_HWMON_H
