// The once-a-second refresh leaves out a readout that would paint what it
// shows already, and repaints one whose texts changed exactly as a full
// redraw paints it: at 1, 2, 3 and 16 processors, at device scale 1 and 2.
#include "MonitorFixture.h"

#include <testing/DrawingRecorder.h>

#include <array>
#include <string>
#include <vector>

using BPrivate::Testing::AdvanceTestClock;
using BPrivate::Testing::DrawingCall;
using BPrivate::Testing::DrawingRecorder;
using BPrivate::Testing::DrawOp;

namespace {

constexpr bigtime_t kTickPeriod = 200000;
constexpr int32 kTicksPerRefresh = 5;

// The typical report's values, of which each case changes one.
const std::array<std::string, 15> kTypical = {"125", "125", "125", "187", "200", "37",  "45", "125",
                                              "282", "30",  "40",  "50",  "135", "225", "255"};

// Busy times that move every bar on every tick.
std::vector<std::vector<bigtime_t>> Trace(int32 cpus) {
    std::vector<std::vector<bigtime_t>> samples(1, std::vector<bigtime_t>(size_t(cpus), 0));
    for (int32 k = 1; k <= 3 * kTicksPerRefresh; k++) {
        std::vector<bigtime_t> sample = samples.back();
        for (int32 i = 0; i < cpus; i++)
            sample[size_t(i)] += ((7 * k + 5 * i) % 21) * 9800 + 4900;
        samples.push_back(sample);
    }
    return samples;
}

// The calls the monitor view itself made, the bars' left out.
std::vector<const DrawingCall*> ViewCalls(const DrawingRecorder& recorder, const BView* view) {
    std::vector<const DrawingCall*> calls;
    for (const DrawingCall& call : recorder.Calls()) {
        if (call.view == view)
            calls.push_back(&call);
    }
    return calls;
}

// Every pixel the view painted lies in area, and it began by clearing it.
::testing::AssertionResult RepaintedOnly(const DrawingRecorder& recorder, const BView* view,
                                         BRect area) {
    const std::vector<const DrawingCall*> calls = ViewCalls(recorder, view);
    if (calls.empty() || calls.front()->op != DrawOp::kFillRect)
        return ::testing::AssertionFailure() << "the readout was not cleared first";
    for (const DrawingCall* call : calls) {
        for (const BPrivate::Testing::PaintedPixel& p : call->pixels) {
            if (!area.Contains(BPoint(float(p.x), float(p.y))))
                return ::testing::AssertionFailure()
                       << "pixel (" << p.x << ", " << p.y << ") painted outside the readout";
        }
    }
    return ::testing::AssertionSuccess();
}

// Each readout cleared its area, from its top-left pixel on; at three
// processors and more bar 2 hides the voltage row.
::testing::AssertionResult AllCleared(const DrawingRecorder& recorder, const BView* view,
                                      int32 cpus) {
    std::vector<BRect> areas = {kTempArea, kFanClear};
    if (cpus < 3)
        areas.push_back(kVoltArea);
    std::vector<const DrawingCall*> calls = ViewCalls(recorder, view);
    for (const BRect& area : areas) {
        bool cleared = false;
        for (const DrawingCall* call : calls) {
            cleared |= call->op == DrawOp::kFillRect && !call->pixels.empty() &&
                       call->pixels.front().x == int32(area.left) &&
                       call->pixels.front().y == int32(area.top);
        }
        if (!cleared)
            return ::testing::AssertionFailure()
                   << "the readout at (" << area.left << ", " << area.top << ") was not cleared";
    }
    return ::testing::AssertionSuccess();
}

class UnchangedReadoutsTest : public MonitorTest, public ::testing::WithParamInterface<int32> {
protected:
    void SetUp() override {
        scale = GetParam();
        MonitorTest::SetUp();
    }

    // A new monitor on the processor trace, from the start of the test clock,
    // reading report, drawn in full.
    void Start(int32 cpus, const std::string& report) {
        if (window != nullptr) {
            window->Lock();
            window->Quit();
        }
        BPrivate::Testing::SetTestClock(kStart);
        BPrivate::Testing::SetCpuTrace(Trace(cpus));
        device.SetReport(report);
        Build();
        Redraw();
    }
    // Runs ticks up to the next refresh; a recorder keeps only the refresh
    // itself.
    void TicksToRefresh(DrawingRecorder* recorder = nullptr) {
        for (int32 k = 1; k <= kTicksPerRefresh; k++) {
            AdvanceTestClock(kTickPeriod);
            if (k == kTicksPerRefresh && recorder != nullptr)
                recorder->Clear();
            Tick();
        }
    }
};

TEST_P(UnchangedReadoutsTest, ARefreshRepaintsOnlyWhatChangedAndLeavesTheWindowAsAFullRedrawWould) {
    struct Case {
        const char* name;
        int line;           // the report line that changes
        const char* before; // its value at first
        const char* after;  // and from the second refresh on
        BRect area;         // the readout whose texts change; none when the texts stay
    };
    const BRect none(0, 0, -1, -1);
    const Case cases[] = {
        {"a fan of five digits drops to four", 12, "60", "135", kFanClear},
        {"a fan goes", 13, "225", "255", kFanClear},
        {"a temperature rises", 10, "40", "41", kTempArea},
        {"a temperature input goes missing", 11, "50", "none", kTempArea},
        {"a voltage changes", 3, "187", "190", kVoltArea},
        // 12.13 V to 12.07 V, both shown as 12.1v.
        {"a voltage moves less than its text shows", 4, "200", "199", none},
    };
    for (int32 cpus : {1, 2, 3, 16}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << cpus << " processors");
            std::array<std::string, 15> first = kTypical;
            std::array<std::string, 15> second = kTypical;
            first[size_t(c.line)] = c.before;
            second[size_t(c.line)] = c.after;

            Start(cpus, ReportText(first));
            std::vector<rgb_color> refreshed;
            {
                DrawingRecorder recorder(window);
                TicksToRefresh(&recorder);
                EXPECT_TRUE(ViewCalls(recorder, view).empty()) << "an unchanged refresh painted";

                device.SetReport(ReportText(second));
                TicksToRefresh(&recorder);
                if (c.area.IsValid())
                    EXPECT_TRUE(RepaintedOnly(recorder, view, c.area));
                else
                    EXPECT_TRUE(ViewCalls(recorder, view).empty()) << "the same texts repainted";
                refreshed = Region(kMonitorFrame);

                // A full redraw repaints every readout; the refresh after it
                // paints nothing again.
                recorder.Clear();
                Redraw();
                EXPECT_TRUE(AllCleared(recorder, view, cpus));
                TicksToRefresh(&recorder);
                EXPECT_TRUE(ViewCalls(recorder, view).empty()) << "the refresh after a redraw";
            }

            // The same ticks on a monitor that read the second report from
            // the start and showed it with a full redraw.
            Start(cpus, ReportText(second));
            TicksToRefresh();
            TicksToRefresh();
            EXPECT_TRUE(SamePixels(kMonitorFrame, refreshed, Region(kMonitorFrame)));
        }
    }
}

TEST_P(UnchangedReadoutsTest, InANewWindowTheNextRefreshPaintsTheReadoutsInFull) {
    Start(2, TypicalReport());
    TicksToRefresh();
    window->Lock();
    window->RemoveChild(view);
    window->Quit();

    window = new BWindow(kMonitorFrame, "another", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    Redraw();
    window->Lock();
    window->AddChild(view);
    window->Unlock();
    DrawingRecorder recorder(window);
    TicksToRefresh(&recorder);
    EXPECT_TRUE(AllCleared(recorder, view, 2));
    EXPECT_TRUE(
        ShowsTexts(kFanClear, Region(kFanClear),
                   {{"5000rpm", {170, 12}, kLabelGrey}, {"3000rpm", {170, 27}, kLabelGrey}}));
}

INSTANTIATE_TEST_SUITE_P(Scales, UnchangedReadoutsTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int32>& info) {
                             return "Scale" + std::to_string(info.param);
                         });

} // namespace
