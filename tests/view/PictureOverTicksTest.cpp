// What the screen shows of the monitor over a run of ticks: sensor refreshes
// on every fifth tick, a full redraw between them, at 1, 2, 3 and 16
// processors, in its own window and on the replicant shelf. Each bar must
// look, at every moment, exactly like a bar of its own fed the same samples;
// the voltage row shows only where no bar covers it; a shorter text leaves
// no trace of a longer one.
#include "MonitorFixture.h"

#include "ShelfLayout.h"
#include "ShelfWindow.h"

#include <string>
#include <vector>

using BPrivate::Testing::AdvanceTestClock;
using BPrivate::Testing::ScreenPixel;

namespace {

constexpr int32 kTicks = 12;
constexpr int32 kRedrawAfterTick = 7;
// A refresh tick: the readouts change from its refresh on.
constexpr int32 kSecondReportBeforeTick = 10;
constexpr bigtime_t kTickPeriod = 200000;

// FAN0 at 11250 rpm, then 5000; the voltages get shorter too.
const std::string kFirstReport = ReportText({"125", "125", "125", "187", "200", "37", "45", "125",
                                             "282", "30", "40", "50", "60", "225", "255"});
const std::string kSecondReport = ReportText({"125", "125", "125", "0", "0", "255", "255", "125",
                                              "282", "30", "40", "50", "135", "225", "255"});

std::vector<ExpectedText> VoltTexts(bool second) {
    const char* const first[4] = {"12.1v", "5.00v", "-5.00v", "-12.0v"};
    const char* const later[4] = {"0.0v", "0.00v", "1.60v", "-0.8v"};
    const float lefts[4] = {30, 65, 100, 135};
    std::vector<ExpectedText> texts;
    for (int i = 0; i < 4; i++)
        texts.push_back({second ? later[i] : first[i], {lefts[i], 42}, kLabelGrey});
    return texts;
}

std::vector<ExpectedText> FanTexts(bool second) {
    return {{second ? "5000rpm" : "11250rpm", {170, 12}, kLabelGrey},
            {"3000rpm", {170, 27}, kLabelGrey}};
}

// Busy times that move every bar on every tick: on tick k processor i is
// busy for a count of (7k + 5i) mod 21 segments and a half.
std::vector<std::vector<bigtime_t>> Trace(int32 cpus) {
    std::vector<std::vector<bigtime_t>> samples(1, std::vector<bigtime_t>(size_t(cpus), 0));
    for (int32 k = 1; k <= kTicks; k++) {
        std::vector<bigtime_t> sample = samples.back();
        for (int32 i = 0; i < cpus; i++)
            sample[size_t(i)] += ((7 * k + 5 * i) % 21) * 9800 + 4900;
        samples.push_back(sample);
    }
    return samples;
}

BRect BarFrame(int32 cpus, int32 i) {
    if (cpus == 1)
        return BRect(28, 0, 168, 29);
    return BRect(28, 15 * float(i), 168, 15 * float(i) + 14);
}

// What the display shows of area, in the coordinates of a view at origin.
std::vector<rgb_color> Shown(BWindow* window, BPoint origin, BRect area) {
    std::vector<rgb_color> pixels;
    for (int32 y = int32(area.top); y <= int32(area.bottom); y++) {
        for (int32 x = int32(area.left); x <= int32(area.right); x++)
            pixels.push_back(ScreenPixel(window, int32(origin.x) + x, int32(origin.y) + y));
    }
    return pixels;
}

// One bar of its own, in a window where nothing else draws, for each bar
// of the monitor that the view can show.
class TwinBars {
public:
    explicit TwinBars(int32 cpus) : fCpus(cpus) {
        fWindow =
            new BWindow(kMonitorFrame, "twins", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        for (int32 i = 0; i < cpus && BarFrame(cpus, i).top <= kMonitorFrame.bottom; i++) {
            fBars.push_back(new TProgressBar(BarFrame(cpus, i), "twin"));
            fWindow->AddChild(fBars.back());
        }
    }
    ~TwinBars() {
        fWindow->Lock();
        fWindow->Quit();
    }

    void Redraw() { BPrivate::Testing::Redraw(fWindow); }
    // The monitor's factor for a tick of exactly one period.
    void Update(const std::vector<bigtime_t>& sample) {
        fWindow->Lock();
        for (size_t i = 0; i < fBars.size(); i++)
            fBars[i]->Update(sample[i], 20.408163265306122 / double(kTickPeriod));
        fWindow->Unlock();
    }

    // Every pixel of every bar the view shows, on the display, against the
    // twin's as it painted it.
    ::testing::AssertionResult Match(BWindow* window, BPoint origin) {
        for (size_t i = 0; i < fBars.size(); i++) {
            BRect frame = BarFrame(fCpus, int32(i));
            frame.bottom = std::min(frame.bottom, kMonitorFrame.bottom);
            ::testing::AssertionResult same = SamePixels(
                frame, Shown(window, origin, frame), BPrivate::Testing::ReadRegion(fWindow, frame));
            if (!same)
                return same << " in bar " << i;
        }
        return ::testing::AssertionSuccess();
    }

private:
    int32 fCpus;
    BWindow* fWindow;
    std::vector<TProgressBar*> fBars;
};

// Where no bar stands and no readout clears, the view shows black.
::testing::AssertionResult BlackElsewhere(BWindow* window, BPoint origin, int32 cpus) {
    const BRect cleared[] = {kTempArea, kFanClear, kVoltArea};
    for (int32 y = 0; y <= int32(kMonitorFrame.bottom); y++) {
        for (int32 x = 0; x <= int32(kMonitorFrame.right); x++) {
            bool covered = false;
            for (int32 i = 0; i < cpus; i++)
                covered |= BarFrame(cpus, i).Contains(BPoint(float(x), float(y)));
            for (const BRect& area : cleared)
                covered |= area.Contains(BPoint(float(x), float(y)));
            const rgb_color shown = ScreenPixel(window, int32(origin.x) + x, int32(origin.y) + y);
            if (!covered && !(shown == kBlack))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << shown << ", not black";
        }
    }
    return ::testing::AssertionSuccess();
}

// Runs the ticks on a monitor shown at origin of window, checking the
// picture after every tick and after the full redraw between refreshes.
void RunTicks(BWindow* window, BPoint origin, ReportDevice& device, int32 cpus) {
    const std::vector<std::vector<bigtime_t>> trace = Trace(cpus);
    TwinBars twins(cpus);
    BPrivate::Testing::Redraw(window);
    twins.Redraw();
    for (int32 k = 1; k <= kTicks; k++) {
        if (k == kSecondReportBeforeTick)
            device.SetReport(kSecondReport);
        AdvanceTestClock(kTickPeriod);
        BPrivate::Testing::Pulse(window);
        twins.Update(trace[size_t(k)]);
        for (bool redrawn : {false, true}) {
            if (redrawn && k != kRedrawAfterTick)
                continue;
            if (redrawn) {
                BPrivate::Testing::Redraw(window);
                twins.Redraw();
            }
            SCOPED_TRACE(::testing::Message()
                         << "after tick " << k << (redrawn ? " and a full redraw" : ""));
            // The readouts show what the device served at the last refresh.
            const bool second = k >= kSecondReportBeforeTick;
            EXPECT_TRUE(twins.Match(window, origin));
            EXPECT_TRUE(ShowsTexts(kFanClear, Shown(window, origin, kFanClear), FanTexts(second)));
            if (cpus <= 2) {
                EXPECT_TRUE(
                    ShowsTexts(kVoltArea, Shown(window, origin, kVoltArea), VoltTexts(second)));
            }
            EXPECT_TRUE(BlackElsewhere(window, origin, cpus));
        }
    }
}

class PictureOverTicksTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        device.SetReport(kFirstReport);
    }
};

TEST_F(PictureOverTicksTest, EveryBarIsIntactAndNoTextLeavesATraceAtAnyProcessorCount) {
    for (int32 cpus : {1, 2, 3, 16}) {
        SCOPED_TRACE(::testing::Message() << cpus << " processors");
        device.SetReport(kFirstReport);
        BPrivate::Testing::SetCpuTrace(Trace(cpus));
        Build();
        ASSERT_EQ(view->CpuCount(), cpus);
        RunTicks(window, BPoint(0, 0), device, cpus);
        window->Lock();
        window->Quit();
        window = nullptr;
    }
}

TEST_F(PictureOverTicksTest, OnTheReplicantShelfTooTheBarsHoldAndTheVoltagesStayUnder) {
    constexpr int32 kCpus = 3;
    BPrivate::Testing::SetCpuTrace(Trace(kCpus));
    std::vector<ShelfEntry> entries(1);
    entries[0].view = new ProbedView(kMonitorFrame);
    // No replicant comes back later, so no image is added.
    static std::vector<image_id> images;
    window = new TShelfWindow(::testing::TempDir() + "/clip-shelf", std::move(entries), &images);
    // The replicant's frame stands at the shelf's margin, the monitor at its
    // top-left.
    RunTicks(window, BPoint(ShelfLayout::kMargin, ShelfLayout::kMargin), device, kCpus);
}

} // namespace
