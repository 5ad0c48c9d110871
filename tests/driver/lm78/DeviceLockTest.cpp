/*
 * Runs DeviceLock against lock files in a temporary folder. The fixture points XDG_RUNTIME_DIR at
 * a new folder before each test, so locks held elsewhere on the host don't disturb the results.
 * One test follows locks through acquiring, refusal and release, the other gives awkward names and
 * counts the files they leave.
 */
#include "DeviceLock.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using BPrivate::Lm78::DeviceLock;

class DeviceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = folder.MakeFolder("runtime", 0700);
        // The last argument replaces a value inherited from the environment.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    TempFolder folder;
    std::string runtime;
};

// One monitor per watched machine: a second one of the same machine is
// refused, one of another machine is not.
TEST_F(DeviceLockTest, EachMachineHasALockOfItsOwn) {
    const std::string_view machines[] = {DeviceLock::kThisMachine, "db1.example:9100",
                                         "10.0.0.7:9100"};
    // Declared outside the loop, so earlier locks are still held while the next machine's is
    // acquired.
    DeviceLock held[3];
    for (size_t i = 0; i < 3; i++) {
        SCOPED_TRACE(std::string(machines[i]));
        EXPECT_EQ(DeviceLock::Holder(machines[i]), -1);
        ASSERT_EQ(held[i].Acquire(machines[i]), B_OK) << "another machine's lock stood in the way";
        EXPECT_EQ(DeviceLock::Holder(machines[i]), getpid());
        // This attempt comes from the same process, so the refusal must work between two objects,
        // not just two processes.
        DeviceLock second;
        EXPECT_EQ(second.Acquire(machines[i]), B_BUSY);
    }
    held[1].Release();
    EXPECT_EQ(DeviceLock::Holder(machines[1]), -1);
    EXPECT_EQ(DeviceLock::Holder(machines[0]), getpid());
}

TEST_F(DeviceLockTest, AMachineNameNeverLeavesTheFolderNorMeetsAnothersFile) {
    // Escaping only the slash would turn "a/b" into "a%2Fb", the third name.
    const std::string_view names[] = {"../../escape", "a/b", "a%2Fb", ".", ""};
    DeviceLock held[5];
    for (size_t i = 0; i < 5; i++) {
        SCOPED_TRACE(std::string(names[i]));
        EXPECT_EQ(held[i].Acquire(names[i]), B_OK) << "two names met in one lock file";
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
        EXPECT_EQ(entry.path().filename().string().find('/'), std::string::npos);
        files++;
    }
    EXPECT_EQ(files, 5u);
    EXPECT_FALSE(std::filesystem::exists(folder.Child("escape.lock")));
    EXPECT_TRUE(std::filesystem::exists(runtime + "/sorvane-lm78.lock"))
        << "this machine's lock keeps its name";
}

} // namespace
