// Update allocates nothing, nor does the pulse that carries it to the display.
#include "BarFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> sCounting{false};
std::atomic<long> sAllocations{0};

void* TryAllocate(std::size_t size) noexcept {
    if (sCounting.load(std::memory_order_relaxed))
        sAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* Allocate(std::size_t size) {
    if (void* p = TryAllocate(size))
        return p;
    throw std::bad_alloc();
}

// Feeds its bar one sample per pulse, as the monitor view does.
class FeedingView : public BView {
public:
    FeedingView(BRect frame, TProgressBar* bar)
        : BView(frame, "feeder", B_FOLLOW_NONE, B_PULSE_NEEDED), fBar(bar) {}
    void Pulse() override {
        // Loads that hold for a few ticks and then change.
        fTick++;
        fBusy += (fTick / 3 % 7) * 28000;
        fBar->Update(fBusy, 20.408163265306122 / 200000);
    }

private:
    TProgressBar* fBar;
    int64 fBusy = 0;
    int64 fTick = 0;
};

class UpdateAllocation : public BarTest {};

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Every form the code under test may use, so that each allocation is counted
// and freed by its own kind.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return TryAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return TryAllocate(size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

TEST_P(UpdateAllocation, UpdateAndItsPresentAllocateNothing) {
    window->AddChild(new FeedingView(BRect(0, 0, 0, 0), bar));
    BPrivate::Testing::Pulse(window);
    const BPrivate::Testing::PresentCounts before = BPrivate::Testing::Presented(window);

    sAllocations = 0;
    sCounting = true;
    for (int i = 0; i < 2000; i++)
        BPrivate::Testing::Pulse(window);
    sCounting = false;

    EXPECT_EQ(sAllocations.load(), 0);
    EXPECT_GT(BPrivate::Testing::Presented(window).presents, before.presents + 100)
        << "the pulses did change the bar";
}

INSTANTIATE_TEST_SUITE_P(BothHeights, UpdateAllocation,
                         ::testing::Combine(::testing::Values(14, 29), ::testing::Values(1, 2)),
                         BarHeightName);
