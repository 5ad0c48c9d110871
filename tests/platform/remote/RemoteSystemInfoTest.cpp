// get_system_info and the device opens in a process whose SORVANE_NODE names
// a host. The variable is read once per process, so each case runs in a
// child of its own.

#include "AllocationCounter.h"
#include "LoopbackServer.h"

#include <File.h>
#include <OS.h>

#include <gtest/gtest.h>

#include "remote/WatchedMachine.h"

#include <memory>

namespace {

constexpr char kThreeProcessors[] = "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 10\n"
                                    "node_cpu_seconds_total{cpu=\"1\",mode=\"user\"} 20\n"
                                    "node_cpu_seconds_total{cpu=\"2\",mode=\"idle\"} 20\n";

class RemoteSystemInfo : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Exits 0 when the host's processors come through get_system_info, and a
// tick's call allocates nothing.
void ReadTheWatchedHost(const std::string& address) {
    setenv("SORVANE_NODE", address.c_str(), 1);
    BPrivate::RemoteHost* host;
    if (BPrivate::CurrentHost(&host) != B_OK || host == nullptr)
        exit(2);
    std::string reason;
    if (host->WaitForFirstAnswer(&reason) != B_OK)
        exit(3);
    auto info = std::make_unique<system_info>();
    if (get_system_info(info.get()) != B_OK || info->cpu_count != 3 ||
        info->cpu_infos[0].active_time != 10000000 || info->cpu_infos[1].active_time != 20000000)
        exit(4);
    // Other threads may allocate meanwhile (the network thread reads an
    // answer once a second), so the least count of a few runs must be none.
    size_t least = ~size_t(0);
    for (int run = 0; run < 5; run++) {
        const size_t before = AllocationCounter::Count();
        for (int i = 0; i < 1000; i++)
            get_system_info(info.get());
        least = std::min(least, AllocationCounter::Count() - before);
    }
    exit(least == 0 ? 0 : 5);
}

TEST_F(RemoteSystemInfo, TheWatchedHostsProcessorsComeWithoutAnAllocation) {
    LoopbackServer server(HttpReply("200 OK", kThreeProcessors));
    EXPECT_EXIT(ReadTheWatchedHost(server.Address()), testing::ExitedWithCode(0), "");
}

void ReadAMalformedAddress() {
    setenv("SORVANE_NODE", "nas:99999", 1);
    auto info = std::make_unique<system_info>();
    info->cpu_count = 7;
    if (get_system_info(info.get()) != B_BAD_VALUE || info->cpu_count != 0)
        exit(1);
    BFile device("/dev/misc/lm78", B_READ_ONLY);
    exit(device.InitCheck() == B_BAD_VALUE ? 0 : 2);
}

TEST_F(RemoteSystemInfo, AMalformedAddressServesNoMachine) {
    EXPECT_EXIT(ReadAMalformedAddress(), testing::ExitedWithCode(0), "");
}

} // namespace
