// The monitor over an hour of ticks and at rest: no tick allocates, however
// long it runs, and a monitor whose readings hold still sends the screen
// nothing.
#include "MonitorFixture.h"

#include "AllocationCounter.h"

#include <array>

namespace {

constexpr bigtime_t kTick = 200000;
constexpr int32 kTicksPerHour = 18000;

// Processor loads that keep changing: each tick adds a pseudo-random share
// of the tick to each processor's busy time, so bars fill, empty and move
// their markers. Fills the record without allocating.
struct ChangingLoad {
    uint32 seed = 2024;
    bigtime_t busy[2] = {0, 0};

    static status_t Sample(system_info* info, void* cookie) {
        auto* load = static_cast<ChangingLoad*>(cookie);
        info->cpu_count = 2;
        for (int32 i = 0; i < 2; i++) {
            load->seed = load->seed * 1103515245u + 12345u;
            load->busy[i] += bigtime_t((load->seed >> 16) % 101) * kTick / 100;
            info->cpu_infos[i].active_time = load->busy[i];
        }
        return B_OK;
    }
};

// The sensor device serving, read after read, the next report of a short
// cycle whose readings differ, so every refresh redraws changed readouts. A
// cycle of one serves the same report every time.
class CyclingReports : public BPrivate::Testing::TestDevice {
public:
    CyclingReports() {
        for (size_t i = 0; i < fReports.size(); i++) {
            const std::string step = std::to_string(20 * i);
            fReports[i] = ReportText({"125", "125", "12" + std::to_string(i), "187", "200", "37",
                                      "45", "125", "282", std::to_string(30 + 7 * i),
                                      std::to_string(40 - 3 * i), "50", "1" + step, "225", "255"});
        }
        BPrivate::Testing::PublishTestDevice(ReportDevice::kPath, this);
    }
    ~CyclingReports() override { BPrivate::Testing::UnpublishTestDevice(ReportDevice::kPath); }

    ssize_t Read(int64, void* buffer, size_t size) override {
        const std::string& report = fReports[size_t(reads++ % cycle)];
        const size_t moved = std::min(size, report.size());
        memcpy(buffer, report.data(), moved);
        return ssize_t(moved);
    }

    int64 reads = 0;
    int64 cycle = 4;

private:
    std::array<std::string, 4> fReports;
};

class EnduranceTest : public MonitorTest {
protected:
    // Ahead of the fixture's own device, and gone only after the window.
    CyclingReports reports;
    ChangingLoad load;

    // The monitor view itself, without the fixture's probe, whose notes of
    // the readouts drawn would allocate.
    void BuildPlain() {
        window =
            new BWindow(kMonitorFrame, "monitor", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        window->AddChild(new TVaxenView(kMonitorFrame));
    }
    void Ticks(int32 count) {
        for (int32 i = 0; i < count; i++) {
            BPrivate::Testing::AdvanceTestClock(kTick);
            Tick();
        }
    }
};

TEST_F(EnduranceTest, AnHourOfTicksAllocatesNothing) {
    BPrivate::Testing::SetCpuSampler(&ChangingLoad::Sample, &load);
    BuildPlain();
    Redraw();
    // The first ticks fill the bars' histories.
    Ticks(10);
    const int64 readsBefore = reports.reads;
    BPrivate::Testing::ResetPresented(window);

    const size_t before = AllocationCounter::Count();
    Ticks(kTicksPerHour);
    const size_t allocations = AllocationCounter::Count() - before;

    EXPECT_EQ(allocations, 0u) << "over " << kTicksPerHour << " ticks";
    EXPECT_EQ(reports.reads - readsBefore, kTicksPerHour / 5) << "one sensor read a second";
    // The hour really drew: bars and readouts changed on most ticks.
    EXPECT_GT(BPrivate::Testing::Presented(window).presents, kTicksPerHour / 2);
}

TEST_F(EnduranceTest, ASteadyMonitorPresentsNothingRefreshesIncluded) {
    // Every sample the same: no processor is busy, so the bars stay dark.
    BPrivate::Testing::SetCpuTrace({{1000, 2000}});
    reports.cycle = 1;
    BuildPlain();
    Redraw();
    // Long enough for both markers to settle where the mean of the last
    // eight counts puts them.
    Ticks(20);
    BPrivate::Testing::ResetPresented(window);
    const int64 readsBefore = reports.reads;

    Ticks(50);

    EXPECT_EQ(reports.reads - readsBefore, 10) << "the readouts were refreshed";
    const BPrivate::Testing::PresentCounts counts = BPrivate::Testing::Presented(window);
    EXPECT_EQ(counts.presents, 0) << counts.rects << " rectangles, " << counts.pixels
                                  << " pixels sent for a screen that did not change";
}

} // namespace
