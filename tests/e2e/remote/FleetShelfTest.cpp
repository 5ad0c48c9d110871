// A fleet on the shelf, as a user runs one: monitors added with
// shelf --add-node for hosts whose real node_exporters serve fake machines on
// loopback, each shown as that machine shows itself and labelled by its key;
// a host that has not answered shows "no answer" until it does; 32 hosts in
// one process with the threads of one.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "FakeHwmon.h"
#include "FakeNode.h"
#include "ShelfLayout.h"
#include "ShelfTestSupport.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace FakeNodes;

constexpr int kWait = E2e::kMonitorWait;
constexpr int kWidth = 215;
constexpr int kHeight = 47;
constexpr int kColumns = 4; // on the harness's screen, 1024 wide

constexpr uint32_t kShelfGrey = 0xd8d8d8;

int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        count += a[i] != b[i];
    return count + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

bool AllOf(const std::vector<uint32_t>& pixels, uint32_t colour) {
    return std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == colour; });
}

int Threads(pid_t pid) {
    DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    int count = 0;
    if (tasks == nullptr)
        return -1;
    while (const dirent* entry = readdir(tasks))
        count += entry->d_name[0] != '.';
    closedir(tasks);
    return count;
}

class FleetShelf : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Ready()) << server.Failure();
        x = std::make_unique<E2e::XClient>(server.Name());
    }

    ShelfTest::Result Shelf(const std::vector<std::string>& arguments) {
        return ShelfTest::RunShelf(arguments, ShelfTest::Environment(monitors.home));
    }

    void AddNodes(const std::vector<std::string>& keys) {
        std::vector<std::string> arguments = {"--add-node"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        const ShelfTest::Result added = Shelf(arguments);
        ASSERT_EQ(added.status, 0) << added.err;
        EXPECT_EQ(added.err, "");
    }

    // Starts the shelf; its content area's root position goes to left and
    // top.
    bool StartShelf() {
        shelf = std::make_unique<E2e::Process>(std::vector<std::string>{SHELF_PROGRAM},
                                               ShelfTest::Environment(monitors.home, server));
        const Window window = x->WaitForWindow("Shelf", kWait);
        return window != None && x->RootPosition(window, &left, &top);
    }

    // The screen position of the view of the replicant at index, on a shelf
    // whose every replicant watches a host.
    void ViewAt(int index, int* viewLeft, int* viewTop) const {
        const int row = index / kColumns;
        *viewLeft = left + int(ShelfLayout::kMargin) +
                    (index % kColumns) * (kWidth + int(ShelfLayout::kMargin));
        *viewTop = top + int(ShelfLayout::kMargin) +
                   row * int(ShelfLayout::kKeyHeight + kHeight + ShelfLayout::kMenuHeight +
                             ShelfLayout::kMargin) +
                   int(ShelfLayout::kKeyHeight);
    }

    std::vector<uint32_t> ViewPicture(int index) {
        int viewLeft = 0, viewTop = 0;
        ViewAt(index, &viewLeft, &viewTop);
        return x->ReadScreen(viewLeft, viewTop, kWidth, kHeight);
    }

    std::vector<uint32_t> KeyPicture(int index) {
        int viewLeft = 0, viewTop = 0;
        ViewAt(index, &viewLeft, &viewTop);
        return x->ReadScreen(viewLeft, viewTop - int(ShelfLayout::kKeyHeight), kWidth,
                             int(ShelfLayout::kKeyHeight));
    }

    E2e::XServer server;
    std::unique_ptr<E2e::XClient> x;
    Monitors monitors{server};
    std::unique_ptr<E2e::Process> shelf;
    int left = 0;
    int top = 0;
};

#define ASSERT_READY(thing) ASSERT_TRUE((thing).Ready()) << (thing).Failure()

TEST_F(FleetShelf, EachHostShowsAsItShowsItselfUnderItsKeyAndALateOneComesWhenItAnswers) {
    // Three machines that answer, and one whose exporter starts later.
    const std::vector<const FakeMachine*> machines = {&Machines()[0], &Machines()[1],
                                                      &Machines()[2], &Machines()[3]};
    for (const FakeMachine* machine : machines)
        ASSERT_FALSE(machine->chips.empty()) << machine->name;
    std::vector<std::unique_ptr<FakeNode>> nodes;
    std::vector<std::string> keys;
    for (size_t i = 0; i < 3; i++) {
        nodes.push_back(std::make_unique<FakeNode>(machines[i]->name, ClosedPort()));
        ASSERT_READY(*nodes.back());
        keys.push_back(nodes.back()->Key());
    }
    const int latePort = ClosedPort();
    keys.push_back("127.0.0.1:" + std::to_string(latePort));
    // The user may write an address in any form; the key is what shows.
    AddNodes({keys[0], keys[1]});
    AddNodes({"http://127.0.0.1:" + keys[2].substr(keys[2].find(':') + 1) + "/metrics", keys[3]});
    EXPECT_EQ(Shelf({"--list"}).out.size(), 4 * std::string("1 TVaxenView "
                                                            "application/x-vnd.Dravik-Sorvane\n")
                                                    .size());

    ASSERT_TRUE(StartShelf()) << shelf->Stderr();
    // The late host: its frame and key, and "no answer" in its place.
    ASSERT_TRUE(E2e::WaitUntil(
        [&] {
            const std::vector<uint32_t> picture = ViewPicture(3);
            return std::count(picture.begin(), picture.end(), 0u) > long(picture.size() / 2) &&
                   !AllOf(picture, 0);
        },
        kWait));
    const std::vector<uint32_t> waiting = ViewPicture(3);

    // Each machine's own window, to compare with, each a user's of its own.
    std::vector<std::unique_ptr<Monitors>> users;
    std::vector<std::unique_ptr<E2e::Process>> locals;
    for (size_t i = 0; i < 4; i++) {
        users.push_back(std::make_unique<Monitors>(server));
        users.back()->Place("", 20 + int(i) * 240, 600);
        locals.push_back(std::make_unique<E2e::Process>(OnMachine(machines[i]->name, {SORVANE}),
                                                        users.back()->Environment(""), true));
    }
    auto own = [&](size_t i) { return x->ReadScreen(20 + int(i) * 240, 600, kWidth, kHeight); };
    auto matches = [&](size_t i) {
        int differences = -1;
        const bool same = E2e::WaitUntil(
            [&] {
                differences = Differences(ViewPicture(int(i)), own(i));
                return differences == 0;
            },
            kWait);
        EXPECT_TRUE(same) << machines[i]->name << ": " << differences << " pixels differ";
    };
    for (size_t i = 0; i < 3; i++)
        matches(i);
    // Each key is written over its host, each differently; the late host's
    // still waits.
    std::vector<std::vector<uint32_t>> labels;
    for (int i = 0; i < 4; i++) {
        labels.push_back(KeyPicture(i));
        EXPECT_FALSE(AllOf(labels.back(), kShelfGrey)) << "no key over replicant " << i;
        for (int j = 0; j < i; j++)
            EXPECT_NE(labels[size_t(j)], labels.back()) << j << " and " << i;
    }
    EXPECT_EQ(ViewPicture(3), waiting);

    nodes.push_back(std::make_unique<FakeNode>(machines[3]->name, latePort));
    ASSERT_READY(*nodes.back());
    matches(3);
    EXPECT_EQ(KeyPicture(3), labels[3]);

    // Quitting keeps every host on the shelf.
    E2e::SendDeleteWindow(x->Connection(), x->WaitForWindow("Shelf", kWait));
    EXPECT_EQ(shelf->Wait(kWait), 0) << shelf->Stderr();
    EXPECT_EQ(ShelfTest::Lines(Shelf({"--list"}).out).size(), 4u);
}

TEST_F(FleetShelf, AMalformedAddressIsRefusedWithItsReasonAndTheShelfKeptAsItWas) {
    AddNodes({"nas"});
    for (const char* address : {"nas:99999", "ftp://nas", "[fd00::2"}) {
        SCOPED_TRACE(address);
        const ShelfTest::Result refused = Shelf({"--add-node", "good-host", address});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err.rfind("shelf: host 2: ", 0), 0u) << refused.err;
        EXPECT_GT(refused.err.size(), std::string("shelf: \n").size());
        EXPECT_EQ(ShelfTest::Lines(Shelf({"--list"}).out).size(), 1u)
            << "no host of the refused command was added";
    }
}

// Two monitors of one host cannot both open its sensors: a host on the shelf
// is not added again, whatever form its address takes.
TEST_F(FleetShelf, AHostIsOnTheShelfOnce) {
    AddNodes({"nas"});
    const ShelfTest::Result again = Shelf({"--add-node", "NAS:9100", "rack", "http://rack:9100"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "shelf: nas:9100 is on the shelf already\n"
                         "shelf: rack:9100 is on the shelf already\n");
    EXPECT_EQ(ShelfTest::Lines(Shelf({"--list"}).out).size(), 2u);
}

TEST_F(FleetShelf, ThirtyTwoHostsAreOneProcessWithTheThreadsOfOne) {
    // One host, then 32: the shelf's threads are as many.
    std::vector<std::unique_ptr<FakeNode>> nodes;
    std::vector<std::string> keys;
    for (int i = 0; i < 32; i++) {
        nodes.push_back(std::make_unique<FakeNode>(Machines()[0].name, ClosedPort()));
        ASSERT_READY(*nodes.back());
        keys.push_back(nodes.back()->Key());
    }
    AddNodes({keys[0]});
    ASSERT_TRUE(StartShelf()) << shelf->Stderr();
    ASSERT_TRUE(E2e::WaitUntil(
        [&] { return !AllOf(ViewPicture(0), 0) && Threads(shelf->Pid()) > 0; }, kWait));
    const int threadsOfOne = Threads(shelf->Pid());
    E2e::SendDeleteWindow(x->Connection(), x->WaitForWindow("Shelf", kWait));
    ASSERT_EQ(shelf->Wait(kWait), 0) << shelf->Stderr();

    AddNodes(std::vector<std::string>(keys.begin() + 1, keys.end()));
    ASSERT_TRUE(StartShelf()) << shelf->Stderr();
    // Every one shows its machine: the same picture, which is not "no
    // answer" (the machine has load bars' outlines on row 0).
    for (int i = 0; i < 32; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(E2e::WaitUntil([&] { return ViewPicture(i) == ViewPicture(0); }, kWait));
    }
    int viewLeft = 0, viewTop = 0;
    ViewAt(0, &viewLeft, &viewTop);
    EXPECT_EQ(x->ScreenPixel(viewLeft + 28, viewTop), 0x787878u) << "no bar on the first host";
    EXPECT_EQ(Threads(shelf->Pid()), threadsOfOne);
    E2e::SendDeleteWindow(x->Connection(), x->WaitForWindow("Shelf", kWait));
    EXPECT_EQ(shelf->Wait(kWait), 0) << shelf->Stderr();
    EXPECT_EQ(shelf->Stderr(), "");
}

} // namespace
