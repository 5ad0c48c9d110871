/*
 * Checks that a view which has been drawn and has ticked through one refresh runs ten more ticks,
 * two with a refresh, without a heap allocation.
 */
#include "MonitorFixture.h"

#include "AllocationCounter.h"

namespace {

TEST_F(MonitorTest, ATickAllocatesNothingTheFifthIncluded) {
    std::vector<std::vector<bigtime_t>> trace;
    for (bigtime_t step = 0; step < 40; step++)
        trace.push_back({step * 90000, step * 30000});
    BPrivate::Testing::SetCpuTrace(trace);
    Build();
    // The first full redraw loads the font and its glyphs.
    Redraw();
    for (int32 tick = 0; tick < 5; tick++) {
        BPrivate::Testing::AdvanceTestClock(200000);
        Tick();
    }
    ASSERT_EQ(view->TickCount(), 0);

    const size_t before = AllocationCounter::Count();
    for (int32 tick = 1; tick <= 10; tick++) {
        BPrivate::Testing::AdvanceTestClock(200000);
        Tick();
    }
    EXPECT_EQ(AllocationCounter::Count() - before, 0u);
    // One read before the ticks, then one on every fifth of the 15 ticks.
    EXPECT_EQ(device.reads, 1 + 3);
}

} // namespace
