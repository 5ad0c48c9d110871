#include "kernel/Waiter.h"

#include "storage/Syscall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using BPrivate::Waiter;
namespace Syscall = BPrivate::Syscall;

constexpr bigtime_t kNoWait = 0;

// A wait run in a thread of its own, handed a descriptor that the test
// writes to when it gives up, so that the wait ends anyway and the thread is
// joined.
class WaitingThread {
public:
    explicit WaitingThread(std::function<uint32(pollfd*)> wait) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        fRead.Reset(ends[0]);
        fWrite.Reset(ends[1]);
        fThread = std::thread([this, wait] {
            pollfd escape = {fRead.Get(), POLLIN, 0};
            fEvents.set_value(wait(&escape));
        });
    }
    ~WaitingThread() { Ended(); }

    // Whether the wait ended within a generous time; ended now if not.
    bool Ended() {
        if (!fThread.joinable())
            return false;
        std::future<uint32> events = fEvents.get_future();
        const bool ended = events.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!ended)
            Syscall::Write(fWrite.Get(), "x", 1);
        fThread.join();
        fResult = events.get();
        return ended;
    }
    // What the wait returned, once Ended.
    uint32 Events() const { return fResult; }

private:
    BPrivate::FileDescriptor fRead;
    BPrivate::FileDescriptor fWrite;
    std::promise<uint32> fEvents;
    uint32 fResult = 0;
    std::thread fThread;
};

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
    WaitingThread consumer([&](pollfd* escape) {
        while (given.load() < kThreads * kRounds && escape->revents == 0)
            waiter.Wait(escape, 1);
        return 0u;
    });
    for (std::thread& waker : wakers)
        waker.join();
    const bool finished = consumer.Ended();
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

// A timer set while another thread waits rules that wait at once: a wait
// with no timer, or one sleeping towards a far deadline, ends at the first
// deadline of the new one.
TEST(Waiter, ATimerSetFromAnotherThreadRulesTheWaitUnderWay) {
    struct Case {
        const char* what;
        bigtime_t before;
    };
    const Case cases[] = {
        {"no timer before", 0},
        {"an hour's period before", 3600 * bigtime_t(1000000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Waiter waiter;
        ASSERT_EQ(waiter.SetTimer(c.before), B_OK);
        WaitingThread sleeper([&](pollfd* escape) { return waiter.Wait(escape, 1); });
        // Most likely the wait is under way by now; it must end either way.
        usleep(20000);
        waiter.SetTimer(1000);
        ASSERT_TRUE(sleeper.Ended()) << "the wait slept on for the old timer";
        EXPECT_EQ(sleeper.Events(), Waiter::kTimerDue);
        waiter.SetTimer(0);
    }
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
