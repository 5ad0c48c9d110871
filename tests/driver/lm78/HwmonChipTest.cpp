// The order key of a chip, which a host's node_exporter serves as its chip
// label: the same text from the same device path, so that a remote host's
// chips of one driver stand in the order local ones do. The expected keys are
// what prometheus-node-exporter named these devices on a fake sysfs tree.

#include "HwmonChip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using BPrivate::Lm78::DeviceBefore;
using BPrivate::Lm78::DeviceKey;

TEST(DeviceKeyTest, IsNodeExportersChipLabelForTheSameDevice) {
    struct Case {
        const char* devicePath;
        const char* driver;
        const char* key;
    };
    const Case cases[] = {
        {"/sys/devices/platform/coretemp.0", "coretemp", "platform_coretemp_0"},
        {"/sys/devices/pci0000:00/0000:00:18.3", "k10temp", "pci0000:00_0000:00:18_3"},
        {"/sys/devices/LNXSYSTM:00/LNXTHERM:00", "acpitz", "lnxsystm:00_lnxtherm:00"},
        {"/sys/devices/platform/nct6775.656", "nct6775", "platform_nct6775_656"},
        {"", "cpu_thermal", "cpu_thermal"},
        {"", "_Odd.Name_", "odd_name"},
        {"",
         "a\x1b"
         "b",
         "a_b"},
        {"/t/Weird Dir!/__Dev-Name.._", "foo", "weird_dir_dev_name"},
        // A byte that is no character is one '_', a character of several
        // bytes is one too.
        {"/t/x/A\xff"
         "B",
         "bar", "x_a_b"},
        {"/t/x/\xc3\x84"
         "b\xe2\x82\xac"
         "c",
         "bar", "x_b_c"},
        // A device name that cleans to nothing leaves the driver's name; a
        // folder that does leaves the device's own.
        {"/t/y/_", "baz", "baz"},
        {"/t/__/dev", "qux", "dev"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceKey(c.devicePath, c.driver), c.key) << c.devicePath;
}

TEST(DeviceKeyTest, OrdersNumbersByValueAndPciAddressesByBus) {
    const std::vector<std::string> ordered = {
        "lnxsystm:00_lnxtherm:00", "lnxsystm:00_lnxtherm:01", "lnxsystm:00_lnxtherm:02",
        "lnxsystm:00_lnxtherm:10", "pci0000:00_0000:00:08_1", "pci0000:00_0000:00:18_3",
        "pci0000:00_0000:00:1f_3", "pci0000:00_0000:0a:00_0", "pci0000:40_0000:40:00_0",
        "platform_coretemp_0",     "platform_coretemp_1",     "platform_coretemp_2",
        "platform_coretemp_10",    "platform_nct6775_656",    "platform_nct6775_2592",
    };
    for (size_t i = 0; i < ordered.size(); i++) {
        EXPECT_FALSE(DeviceBefore(ordered[i], ordered[i])) << ordered[i];
        for (size_t j = i + 1; j < ordered.size(); j++) {
            EXPECT_TRUE(DeviceBefore(ordered[i], ordered[j])) << ordered[i] << " " << ordered[j];
            EXPECT_FALSE(DeviceBefore(ordered[j], ordered[i])) << ordered[j] << " " << ordered[i];
        }
    }
    // Keys equal as numbers still have one order.
    EXPECT_NE(DeviceBefore("zone_01", "zone_1"), DeviceBefore("zone_1", "zone_01"));
}

} // namespace
