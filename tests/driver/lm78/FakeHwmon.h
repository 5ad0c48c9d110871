#ifndef TESTS_DRIVER_FAKE_HWMON_H
#define TESTS_DRIVER_FAKE_HWMON_H

// A fake hardware-monitor tree for libsensors: a tmpfs over /sys/class in a
// private user and mount namespace, holding the chips a test describes.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return std::string();
}

// One hwmon class device: its name, its device link to a directory named like
// the kernel's device ("lm78.656" is the ISA chip at 0x290), and its files.
inline void AddChip(const std::string& hwmon, const std::string& name, const std::string& device,
                    const std::map<std::string, std::string>& files) {
    std::string folder = "/sys/class/hwmon/" + hwmon;
    std::string target = "/sys/class/fake-devices/" + device;
    mkdir(folder.c_str(), 0755);
    mkdir(target.c_str(), 0755);
    symlink(target.c_str(), (folder + "/device").c_str());
    WriteText(folder + "/name", name + "\n");
    for (const auto& [file, content] : files)
        WriteText(folder + "/" + file, content + "\n");
}

inline void AddLm78(const std::string& hwmon) {
    AddChip(hwmon, "lm78", "lm78.656",
            {{"in0_input", "1790"},
             {"in1_input", "1600"},
             {"in2_input", "3300"},
             {"in3_input", "5000"},
             {"in4_input", "12000"},
             {"in5_input", "-12000"},
             {"in6_input", "-5000"},
             {"temp1_input", "45000"},
             {"fan1_input", "3000"},
             {"fan2_input", "0"}});
}

inline void AddCoretemp(const std::string& hwmon) {
    AddChip(hwmon, "coretemp", "coretemp.0", {{"temp1_input", "50000"}, {"temp2_input", "52000"}});
}

// A board as the tests and the benchmark use it: the monitor chip, then the
// processor's own temperature chip.
inline void AddBoard() {
    AddLm78("hwmon0");
    AddCoretemp("hwmon1");
}

#endif // TESTS_DRIVER_FAKE_HWMON_H
