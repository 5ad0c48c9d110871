#include "kernel/Waiter.h"

#include "storage/Syscall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Wake-ups from many threads at once while the waiter comes and goes: the
// last one must still end a wait, or the waiting thread sleeps for good
// with work left.
TEST(Waiter, NoWakeUpIsLostAmongManyFromManyThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    Waiter waiter;
    std::atomic<int> given{0};
    std::vector<std::thread> wakers;
    for (int t = 0; t < kThreads; t++)
        wakers.emplace_back([&] {
            for (int i = 0; i < kRounds; i++) {
                given++;
                waiter.Wake();
            }
        });
    // Written only when the test gives up, so that the consumer ends anyway.
    int escape[2];
    ASSERT_EQ(pipe2(escape, O_CLOEXEC), 0);
    BPrivate::FileDescriptor escapeRead(escape[0]), escapeWrite(escape[1]);
    std::promise<void> caughtUp;
    std::future<void> done = caughtUp.get_future();
    std::thread consumer([&] {
        pollfd giveUp = {escape[0], POLLIN, 0};
        while (given.load() < kThreads * kRounds && giveUp.revents == 0)
            waiter.Wait(&giveUp, 1);
        caughtUp.set_value();
    });
    for (std::thread& waker : wakers)
        waker.join();
    const bool finished = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished)
        Syscall::Write(escape[1], "x", 1);
    consumer.join();
    EXPECT_TRUE(finished) << "the waiting thread slept through the last wake-up";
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
    // Two and a half periods: two deadlines pass, and the next lies half a
    // period ahead, so that the second wait comes before it even on a
    // loaded machine. With a short period it may well have passed too.
    constexpr bigtime_t kPeriod = 200000;
    Waiter waiter;
    ASSERT_EQ(waiter.SetTimer(kPeriod), B_OK);
    usleep(useconds_t(kPeriod * 5 / 2));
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
