/*
 * Tests system_time and snooze in real time, then with a test clock that stands still until moved.
 * A test that sets the clock also gives the real one back, through TestSystemScope or
 * UseRealClock, so that later tests do not inherit it.
 */
#include <OS.h>
#include <testing/TestSystem.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using BPrivate::Testing::AdvanceTestClock;
using BPrivate::Testing::SetTestClock;
using BPrivate::Testing::TestSystemScope;
using BPrivate::Testing::UseRealClock;

TEST(Clock, NeverGoesBack) {
    bigtime_t previous = system_time();
    EXPECT_GT(previous, 0);
    for (int i = 0; i < 100000; ++i) {
        const bigtime_t now = system_time();
        // Equal readings are fine: two calls can fall within the same microsecond.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(Clock, CountsMicrosecondsOfRealTime) {
    const bigtime_t start = system_time();
    ASSERT_EQ(snooze(50000), B_OK);
    const bigtime_t elapsed = system_time() - start;
    EXPECT_GE(elapsed, 50000);
    // Generous, for a loaded machine: a clock in milliseconds or nanoseconds
    // would be off by a factor of a thousand.
    EXPECT_LT(elapsed, 5000000);
}

TEST(Clock, NonPositiveSnoozeReturnsAtOnce) {
    const bigtime_t start = system_time();
    EXPECT_EQ(snooze(0), B_OK);
    EXPECT_EQ(snooze(-1000000), B_OK);
    // A negative time taken by its magnitude would sleep a full second and break this limit.
    EXPECT_LT(system_time() - start, 1000000);
}

TEST(Clock, ATestClockStandsStillUntilAdvancedOnEveryThread) {
    TestSystemScope scope;
    SetTestClock(1000);
    EXPECT_EQ(system_time(), 1000);
    // snooze sleeps in real time and leaves the test clock alone.
    ASSERT_EQ(snooze(1000), B_OK);
    EXPECT_EQ(system_time(), 1000);
    AdvanceTestClock(200000);
    bigtime_t seenElsewhere = 0;
    // The join comes before the value is read, so there is no race; 1000 + 200000 gives 201000.
    std::thread([&] { seenElsewhere = system_time(); }).join();
    EXPECT_EQ(seenElsewhere, 201000);
}

TEST(Clock, TheRealClockComesBack) {
    const bigtime_t before = system_time();
    {
        TestSystemScope scope;
        SetTestClock(5);
        ASSERT_EQ(system_time(), 5);
    }
    // A clock still standing at 5 would lie below the earlier real reading.
    EXPECT_GE(system_time(), before);
    SetTestClock(5);
    UseRealClock();
    EXPECT_GE(system_time(), before);
}

} // namespace
