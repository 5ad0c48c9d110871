#include "kernel/Waiter.h"

#include "storage/Syscall.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using BPrivate::Waiter;
namespace Syscall = BPrivate::Syscall;

constexpr bigtime_t kNoWait = 0;

TEST(Waiter, AWakeFromAnotherThreadEndsTheWait) {
    Waiter waiter;
    ASSERT_EQ(waiter.InitCheck(), B_OK);
    std::thread waker([&] { waiter.Wake(); });
    EXPECT_EQ(waiter.Wait(), Waiter::kWoken);
    waker.join();
}

// A wake-up that stayed pending after it was seen would turn every later
// wait into a busy loop.
TEST(Waiter, WakeUpsGivenBeforeAWaitAreSeenOnceAndThenGone) {
    Waiter waiter;
    for (int i = 0; i < 3; i++)
        waiter.Wake();
    EXPECT_EQ(waiter.Wait(nullptr, 0, kNoWait), Waiter::kWoken);
    EXPECT_EQ(waiter.Wait(nullptr, 0, kNoWait), 0u);
    waiter.Wake();
    EXPECT_EQ(waiter.Wait(nullptr, 0, kNoWait), Waiter::kWoken) << "a later wake-up was lost";
}

TEST(Waiter, ListenersAreWokenWithItUntilRemoved) {
    Waiter source, first, second;
    source.AddListener(&first);
    source.AddListener(&second);
    source.Wake();
    EXPECT_EQ(first.Wait(nullptr, 0, kNoWait), Waiter::kWoken);
    EXPECT_EQ(second.Wait(nullptr, 0, kNoWait), Waiter::kWoken);
    EXPECT_EQ(source.Wait(nullptr, 0, kNoWait), Waiter::kWoken);
    source.RemoveListener(&first);
    source.Wake();
    EXPECT_EQ(first.Wait(nullptr, 0, kNoWait), 0u);
    EXPECT_EQ(second.Wait(nullptr, 0, kNoWait), Waiter::kWoken);
}

TEST(Waiter, TheTimerFiresAgainAndAgainAndAStoppedOneLeavesNoDeadlineBehind) {
    Waiter waiter;
    ASSERT_EQ(waiter.SetTimer(1000), B_OK);
    for (int fire = 0; fire < 3; fire++) {
        SCOPED_TRACE(fire);
        EXPECT_EQ(waiter.Wait(), Waiter::kTimerDue);
    }
    // Deadlines pass while nobody waits; stopping drops them.
    usleep(5000);
    ASSERT_EQ(waiter.SetTimer(0), B_OK);
    EXPECT_EQ(waiter.Wait(nullptr, 0, kNoWait), 0u);
}

// Deadlines missed while the thread was busy count as one: the next wait
// does not come back at once for each of them.
TEST(Waiter, MissedDeadlinesCountOnce) {
    Waiter waiter;
    ASSERT_EQ(waiter.SetTimer(1000), B_OK);
    usleep(10000);
    EXPECT_EQ(waiter.Wait(nullptr, 0, kNoWait), Waiter::kTimerDue);
    EXPECT_EQ(waiter.Wait(nullptr, 0, kNoWait), 0u);
    waiter.SetTimer(0);
}

TEST(Waiter, TheCallersDescriptorsAreWatchedAndTheirEventsGivenBack) {
    Waiter waiter;
    int quiet[2], busy[2];
    ASSERT_EQ(pipe2(quiet, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(busy, O_CLOEXEC), 0);
    BPrivate::FileDescriptor owners[] = {
        BPrivate::FileDescriptor(quiet[0]), BPrivate::FileDescriptor(quiet[1]),
        BPrivate::FileDescriptor(busy[0]), BPrivate::FileDescriptor(busy[1])};
    pollfd fds[2] = {{quiet[0], POLLIN, 0}, {busy[0], POLLIN, 0}};
    EXPECT_EQ(waiter.Wait(fds, 2, kNoWait), 0u);
    ASSERT_EQ(Syscall::Write(busy[1], "x", 1), 1);
    EXPECT_EQ(waiter.Wait(fds, 2), Waiter::kOther);
    EXPECT_EQ(fds[0].revents, 0);
    EXPECT_NE(fds[1].revents & POLLIN, 0);
}

} // namespace
