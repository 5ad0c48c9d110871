/*
 * Checks that a looper handles messages and timer fires in its own thread, in order, and ends
 * cleanly. A recording subclass notes what its hooks see, while the test thread posts messages or
 * sets a timer and then polls those notes with a time limit. The message lists are shared under a
 * mutex and the counters are atomic, because both threads touch them. Loopers are created with new
 * and are not deleted by the tests: they end through Lock followed by Quit, or through a posted
 * quit request, and must not be used afterwards.
 */
#include <Looper.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Waits, bounded, until pred holds.
template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5000ms) {
    // The condition is tested before the clock, so it is tried at least once even with a limit of
    // zero. It runs without a lock held here, so a condition that reads shared lists has to take
    // the mutex itself.
    const auto end = SteadyClock::now() + limit;
    while (!pred()) {
        if (SteadyClock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class RecordingLooper : public BLooper {
public:
    // The flag may be null; otherwise it must outlive the looper, whose destructor sets it.
    explicit RecordingLooper(std::atomic<bool>* deleted = nullptr) : fDeleted(deleted) {}
    ~RecordingLooper() override {
        if (fDeleted != nullptr)
            *fDeleted = true;
    }

    void MessageReceived(BMessage* message) override {
        EXPECT_TRUE(IsLocked());
        std::lock_guard<std::mutex> guard(mutex);
        received.push_back(message->what);
        threads.push_back(std::this_thread::get_id());
    }

    void TimerFired() override {
        EXPECT_TRUE(IsLocked());
        fires.push_back(SteadyClock::now());
        // Counted before the sleep, so a test can see the first fire while the looper is still
        // blocked in it. The sleep holds up the looper's thread, with the looper locked, and
        // deadlines pass meanwhile.
        fireCount++;
        if (blockOnFirstFire && fireCount == 1)
            std::this_thread::sleep_for(blockFor);
    }

    void MessagesDispatched() override { batches++; }

    // The period is in microseconds, so 5000 is 5 ms; zero stops the timer.
    void StartTimer(bigtime_t period) { SetTimerPeriod(period); }

    std::mutex mutex;
    std::vector<uint32> received;
    std::vector<std::thread::id> threads;
    std::vector<SteadyClock::time_point> fires;
    std::atomic<int> fireCount{0};
    std::atomic<int> batches{0};
    bool blockOnFirstFire = false;
    std::chrono::milliseconds blockFor{0};

private:
    std::atomic<bool>* fDeleted;
};

} // namespace

TEST(Looper, DispatchesPostedMessagesInOrderInItsOwnThread) {
    std::atomic<bool> deleted{false};
    auto* looper = new RecordingLooper(&deleted);
    looper->Run();
    // The codes run from 1 to 50, so entry i has to hold i + 1; a lost, doubled or swapped message
    // shows up as a mismatch.
    for (uint32 what = 1; what <= 50; what++)
        ASSERT_EQ(looper->PostMessage(what), B_OK);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(looper->mutex);
        return looper->received.size() == 50;
    }));
    {
        std::lock_guard<std::mutex> guard(looper->mutex);
        for (uint32 i = 0; i < 50; i++)
            EXPECT_EQ(looper->received[i], i + 1);
        for (auto id : looper->threads)
            EXPECT_NE(id, std::this_thread::get_id());
    }
    // Quit is called with the looper locked and destroys it, so only the local flag can be looked
    // at afterwards.
    looper->Lock();
    looper->Quit();
    EXPECT_TRUE(deleted);
}

TEST(Looper, MessagesPostedFromManyThreadsAllArrive) {
    auto* looper = new RecordingLooper;
    looper->Run();
    std::vector<std::thread> posters;
    for (int t = 0; t < 8; t++)
        posters.emplace_back([looper] {
            // Eight threads send 100 messages each, which makes the 800 waited for. They share one
            // code, so this checks that none is lost and says nothing about order.
            for (int i = 0; i < 100; i++)
                looper->PostMessage(uint32(7));
        });
    for (auto& poster : posters)
        poster.join();
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(looper->mutex);
        return looper->received.size() == 800;
    }));
    looper->Lock();
    looper->Quit();
}

TEST(Looper, QuitRequestedToTheLooperEndsItFromItsOwnThread) {
    std::atomic<bool> deleted{false};
    auto* looper = new RecordingLooper(&deleted);
    looper->Run();
    // From here the looper may be deleted at any moment by its own thread, so the test watches the
    // flag and leaves the pointer alone.
    looper->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(WaitFor([&] { return deleted.load(); }));
}

TEST(Looper, TimerFiresRepeatedlyAndStopsAtZero) {
    auto* looper = new RecordingLooper;
    looper->Run();
    looper->StartTimer(5000);
    ASSERT_TRUE(WaitFor([&] { return looper->fireCount >= 5; }));
    looper->StartTimer(0);
    // One fire may already be on its way; after that, none.
    std::this_thread::sleep_for(20ms);
    const int settled = looper->fireCount;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(looper->fireCount, settled);
    // No message was posted, so these batches come from the timer: the hook also runs after a
    // fire.
    EXPECT_GE(looper->batches, 5);
    looper->Lock();
    looper->Quit();
}

TEST(Looper, ATimerStartedOnAnIdleRunningLooperFires) {
    auto* looper = new RecordingLooper;
    looper->Run();
    // Let the loop settle into waiting for messages, with no timer.
    std::this_thread::sleep_for(20ms);
    looper->StartTimer(5000);
    EXPECT_TRUE(WaitFor([&] { return looper->fireCount >= 3; }));
    looper->Lock();
    // One batch for each fire means the loop did not wake up in between. The lock keeps a new fire
    // from starting while the two counts are compared.
    EXPECT_EQ(looper->batches, looper->fireCount.load()) << "woken with nothing to do";
    looper->Quit();
}

TEST(Looper, MissedDeadlinesAreSkippedNotMadeUpInABurst) {
    auto* looper = new RecordingLooper;
    looper->blockOnFirstFire = true;
    looper->blockFor = 100ms; // ten periods
    looper->Run();
    const auto start = SteadyClock::now();
    looper->StartTimer(10000);
    ASSERT_TRUE(WaitFor([&] { return looper->fireCount >= 1; }));
    std::this_thread::sleep_until(start + 200ms);
    // Taken before the clock is read, so that time spent waiting for the lock counts as elapsed
    // too.
    looper->Lock();
    // Made up in a burst, the fires would catch up with the deadlines that
    // have passed; skipped, about ten of them are missing.
    const auto elapsed = SteadyClock::now() - start;
    const int deadlinesPassed = static_cast<int>(elapsed / 10ms);
    // At 200 ms, 20 deadlines have passed, and the first fire blocked the thread for about ten of
    // them. Skipping leaves about 10 fires, well under the limit of 15, while a burst would bring
    // the count near 20.
    EXPECT_LE(looper->fireCount, deadlinesPassed - 5) << "fires came in a burst";
    looper->Quit();
}
