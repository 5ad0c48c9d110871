#ifndef SORVANE_TESTS_MONITOR_FIXTURE_H
#define SORVANE_TESTS_MONITOR_FIXTURE_H

#include <Mlm78.h>
#include <TProgressBar.h>
#include <TVaxenView.h>

#include <View.h>
#include <Window.h>
#include <testing/Offscreen.h>
#include <testing/TestSystem.h>

#include "ReportDevice.h"
#include "ReportText.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

inline std::ostream& operator<<(std::ostream& out, const rgb_color& c) {
    return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

inline constexpr rgb_color kBlack = {0, 0, 0, 255};
inline constexpr rgb_color kLabelGrey = {200, 200, 200, 255};
inline constexpr rgb_color kFrameGrey = {120, 120, 120, 255};
inline constexpr BRect kMonitorFrame(0, 0, 214, 46);
inline constexpr BRect kTempArea(2, 2, 27, 44);
inline constexpr BRect kFanArea(170, 2, 212, 44);
// The fan column as its readout clears it: to the view's right edge, where
// five digits reach.
inline constexpr BRect kFanClear(170, 2, 214, 44);
inline constexpr BRect kVoltArea(30, 32, 167, 44);

// The monitor view with its state in reach, and a note of the readouts it
// runs: 'T', 'F' and 'V', in that order (whether they paint or not).
class ProbedView : public TVaxenView {
public:
    using TVaxenView::TVaxenView;

    Mlm78& Sensor() { return *sensor; }
    int32 CpuCount() const { return cpuCount; }
    TProgressBar* Bar(int32 i) const { return bars[i]; }
    bool HasBarArray() const { return bars != NULL; }
    bigtime_t LastTime() const { return lastTime; }
    int32 TickCount() const { return tickCount; }

    void DrawTemps() override {
        readouts += 'T';
        TVaxenView::DrawTemps();
    }
    void DrawFans() override {
        readouts += 'F';
        TVaxenView::DrawFans();
    }
    void DrawVolts() override {
        readouts += 'V';
        TVaxenView::DrawVolts();
    }

    std::string readouts;
};

// A text as a readout should draw it, on black.
struct ExpectedText {
    std::string text;
    BPoint point;
    rgb_color color;
};

// What the texts look like drawn on black at their points in a view of the
// monitor's size, on the display in use: the device pixels of area, row
// after row.
inline std::vector<rgb_color> Rendered(BRect area, const std::vector<ExpectedText>& texts) {
    class Reference : public BView {
    public:
        explicit Reference(const std::vector<ExpectedText>& texts)
            : BView(kMonitorFrame, "reference", B_FOLLOW_NONE, B_WILL_DRAW), fTexts(texts) {
            SetViewColor(kBlack);
        }
        void Draw(BRect) override {
            SetLowColor(kBlack);
            for (const ExpectedText& t : fTexts) {
                SetHighColor(t.color);
                DrawString(t.text.c_str(), t.point);
            }
        }

    private:
        const std::vector<ExpectedText>& fTexts;
    };
    BWindow* window =
        new BWindow(kMonitorFrame, "reference", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    window->AddChild(new Reference(texts));
    BPrivate::Testing::Redraw(window);
    std::vector<rgb_color> pixels = BPrivate::Testing::ReadDeviceRegion(window, area);
    window->Lock();
    window->Quit();
    return pixels;
}

// Where the i-th of the device pixels of area lies, in device pixels, for a
// readable failure.
inline std::string DevicePlace(BRect area, size_t count, size_t i) {
    const int32 logical = (int32(area.Width()) + 1) * (int32(area.Height()) + 1);
    int32 scale = 1;
    while (size_t(logical * scale * scale) < count)
        scale++;
    const int32 width = (int32(area.Width()) + 1) * scale;
    return "device pixel (" + std::to_string(int32(area.left) * scale + int32(i) % width) + ", " +
           std::to_string(int32(area.top) * scale + int32(i) / width) + ")";
}

// The first pixel where two renderings of area differ, for a readable failure.
inline ::testing::AssertionResult SamePixels(BRect area, const std::vector<rgb_color>& actual,
                                             const std::vector<rgb_color>& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < actual.size(); i++) {
        if (!(actual[i] == expected[i])) {
            return ::testing::AssertionFailure() << DevicePlace(area, actual.size(), i) << " is "
                                                 << actual[i] << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Exact colours where the font covers a pixel fully, the shape elsewhere:
// every pixel a text covers fully (as drawn in white alone) has exactly the
// text's colour, every pixel no text touches is black, and every edge pixel
// is a blend of black towards the text's colour. The texts must not overlap.
inline ::testing::AssertionResult DrawnAs(BRect area, const std::vector<rgb_color>& actual,
                                          const std::vector<ExpectedText>& texts) {
    constexpr rgb_color kWhite = {255, 255, 255, 255};
    std::vector<const ExpectedText*> owner(actual.size(), nullptr);
    std::vector<bool> full(actual.size(), false);
    for (const ExpectedText& t : texts) {
        const std::vector<rgb_color> coverage = Rendered(area, {{t.text, t.point, kWhite}});
        for (size_t i = 0; i < coverage.size() && i < actual.size(); i++) {
            if (coverage[i] == kBlack)
                continue;
            owner[i] = &t;
            full[i] = coverage[i] == kWhite;
        }
    }
    for (size_t i = 0; i < actual.size(); i++) {
        const rgb_color p = actual[i];
        const rgb_color want = owner[i] != nullptr ? owner[i]->color : kBlack;
        const bool good = owner[i] == nullptr || full[i]
                              ? p == want
                              : !(p == kBlack) && p.red <= want.red && p.green <= want.green &&
                                    p.blue <= want.blue;
        if (!good) {
            return ::testing::AssertionFailure()
                   << DevicePlace(area, actual.size(), i) << " is " << p << ", expected "
                   << (owner[i] == nullptr ? "black"
                       : full[i]           ? "exactly "
                                           : "a shade of ")
                   << want << (owner[i] != nullptr ? " for \"" + owner[i]->text + "\"" : "");
        }
    }
    return ::testing::AssertionSuccess();
}

// Both checks at once: the texts as the platform draws them, and their
// colours where the font covers pixels fully.
inline ::testing::AssertionResult ShowsTexts(BRect area, const std::vector<rgb_color>& actual,
                                             const std::vector<ExpectedText>& texts) {
    ::testing::AssertionResult same = SamePixels(area, actual, Rendered(area, texts));
    if (!same)
        return same;
    return DrawnAs(area, actual, texts);
}

// A monitor view in an offscreen window of its size, on a test clock, with a
// fake sensor device and processor traces of the test's choosing. Nothing runs
// on its own: the test delivers ticks and redraws.
class MonitorTest : public ::testing::Test {
protected:
    static constexpr bigtime_t kStart = 50000000;

    void SetUp() override {
        BPrivate::Testing::UseOffscreenDisplay(640 * scale, 480 * scale, scale);
        BPrivate::Testing::SetTestClock(kStart);
        BPrivate::Testing::SetCpuTrace({{0, 0}});
    }
    void TearDown() override {
        if (window != nullptr) {
            window->Lock();
            window->Quit();
        }
    }

    // A view built from the monitor's frame, put in a window.
    ProbedView* Build() {
        ProbedView* built = new ProbedView(kMonitorFrame);
        Attach(built);
        return built;
    }
    void Attach(ProbedView* built) {
        view = built;
        window =
            new BWindow(kMonitorFrame, "monitor", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        window->AddChild(view);
    }

    void Tick() { BPrivate::Testing::Pulse(window); }
    void Redraw() { BPrivate::Testing::Redraw(window); }
    // Runs a readout as the window's thread would: locked.
    template <typename Readout>
    void Locked(Readout readout) {
        window->Lock();
        readout();
        window->Unlock();
    }
    // The device pixels: text is not made of blocks.
    std::vector<rgb_color> Region(BRect area) {
        return BPrivate::Testing::ReadDeviceRegion(window, area);
    }

    // The display's device scale, chosen before SetUp.
    int32 scale = 1;
    BPrivate::Testing::TestSystemScope system;
    ReportDevice device{TypicalReport()};
    BWindow* window = nullptr;
    ProbedView* view = nullptr;
};

#endif // SORVANE_TESTS_MONITOR_FIXTURE_H
