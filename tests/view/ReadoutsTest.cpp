/*
 * Tests the temperature, fan and voltage readouts by what ends up on the screen. A test writes
 * values straight into the view's sensor object, has the view draw, and compares a captured area
 * with the texts, points and colours expected there. The view has to be built before its sensor
 * can be filled, and direct calls to the drawing methods go through Locked. Where clearing
 * matters, a test first fills the area or draws a longer text, so that leftovers show up as a
 * difference. The last fixture compares the whole frame, which also catches drawing outside the
 * readouts' own areas.
 */
#include "MonitorFixture.h"

#include <climits>
#include <cmath>

namespace {

// The baselines of the three lines, 15 pixels apart.
constexpr float kLine[3] = {12, 27, 42};
// The voltages stand side by side on the third line, so this equals kLine[2].
constexpr float kVoltBaseline = 42;

// At device scale 1 and 2: the colours and the texts' ink alike.
class ReadoutsTest : public MonitorTest, public ::testing::WithParamInterface<int32> {
protected:
    // The scale is set before the base SetUp and Build run, so that both find it in place.
    void SetUp() override {
        scale = GetParam();
        MonitorTest::SetUp();
        Build();
    }
};

// Between 20 and 40 degrees each degree adds 3 to red and 5 to green and takes 9 from blue;
// between 40 and 60 it adds 9 to red and takes 12 from green and 3 from blue. So 25 gives 15+5*3,
// 140+5*5, 255-5*9 = 30, 165, 210, and 45 gives 75+5*9, 240-5*12, 75-5*3 = 120, 180, 60. Outside
// 20 to 60 the colour stays at the nearer end while the text keeps the real number.
TEST_P(ReadoutsTest, TemperaturesFollowTheRampInTwoStraightPiecesAndShowTheValueItself) {
    struct Case {
        int32 t;
        const char* text;
        rgb_color color;
    };
    const Case cases[] = {
        {INT_MIN + 1, "-2147483647\xC2\xB0", {15, 140, 255, 255}},
        {-5, "-5\xC2\xB0", {15, 140, 255, 255}}, // below zero: the sign, and the cold end
        {0, "0\xC2\xB0", {15, 140, 255, 255}},
        {19, "19\xC2\xB0", {15, 140, 255, 255}},
        {20, "20\xC2\xB0", {15, 140, 255, 255}},
        {21, "21\xC2\xB0", {18, 145, 246, 255}},
        {25, "25\xC2\xB0", {30, 165, 210, 255}},
        {30, "30\xC2\xB0", {45, 190, 165, 255}},
        {35, "35\xC2\xB0", {60, 215, 120, 255}},
        {39, "39\xC2\xB0", {72, 235, 84, 255}}, // the last of the first piece
        {40, "40\xC2\xB0", {75, 240, 75, 255}}, // where both pieces meet
        {41, "41\xC2\xB0", {84, 228, 72, 255}}, // the first of the second piece
        {45, "45\xC2\xB0", {120, 180, 60, 255}},
        {50, "50\xC2\xB0", {165, 120, 45, 255}},
        {55, "55\xC2\xB0", {210, 60, 30, 255}},
        {59, "59\xC2\xB0", {246, 12, 18, 255}},
        {60, "60\xC2\xB0", {255, 0, 15, 255}},
        {61, "61\xC2\xB0", {255, 0, 15, 255}},
        {75, "75\xC2\xB0", {255, 0, 15, 255}}, // the hot end, still showing 75
        {INT_MAX, "2147483647\xC2\xB0", {255, 0, 15, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each line gets its own colour: the other two stay at the ramp's ends.
        view->Sensor().temps[0] = c.t;
        view->Sensor().temps[1] = 20;
        view->Sensor().temps[2] = 60;
        Locked([&] { view->DrawTemps(); });
        EXPECT_TRUE(ShowsTexts(kTempArea, Region(kTempArea),
                               {{c.text, {2, kLine[0]}, c.color},
                                {"20\xC2\xB0", {2, kLine[1]}, {15, 140, 255, 255}},
                                {"60\xC2\xB0", {2, kLine[2]}, {255, 0, 15, 255}}}));
    }
}

// Zero is a reading (a stopped fan), while a negative value hides the line, whether it is -1 or
// -7. A hidden first fan does not move the second one up: 2500 stays on kLine[1]. The third slot
// has no line, so 4400 must not appear anywhere.
TEST_P(ReadoutsTest, FanLinesShowOnlySpeedsOfZeroAndAbove) {
    struct Case {
        const char* name;
        int32 fans[3];
        std::vector<ExpectedText> texts;
    };
    const Case cases[] = {
        {"no fans", {-1, -1, -1}, {}},
        {"stopped fan",
         {0, 3000, -1},
         {{"0rpm", {170, kLine[0]}, kLabelGrey}, {"3000rpm", {170, kLine[1]}, kLabelGrey}}},
        {"first missing", {-1, 2500, -1}, {{"2500rpm", {170, kLine[1]}, kLabelGrey}}},
        {"second missing", {1000, -7, -1}, {{"1000rpm", {170, kLine[0]}, kLabelGrey}}},
        {"third never shown",
         {4200, 4300, 4400},
         {{"4200rpm", {170, kLine[0]}, kLabelGrey}, {"4300rpm", {170, kLine[1]}, kLabelGrey}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Something on every line first, so a line left out must have been cleared.
        std::copy(std::begin(c.fans), std::end(c.fans), view->Sensor().fans);
        // The fill has the same grey as the texts, so any part of it that DrawFans failed to clear
        // would show up as extra ink.
        Locked([&] {
            view->SetHighColor(kLabelGrey);
            view->FillRect(kFanArea);
            view->DrawFans();
        });
        EXPECT_TRUE(ShowsTexts(kFanArea, Region(kFanArea), c.texts));
    }
}

// Slots 3 and 4 are shown with one decimal, slots 2 and 5 with two, each rounded: 12.06 becomes
// 12.1v, 4.996 becomes 5.00v and -5.004 becomes -5.00v. Zero is a reading here too and is drawn.
TEST_P(ReadoutsTest, VoltagesUseTheirFormatsAtTheirPointsAndLeaveTheOthersOut) {
    struct Case {
        const char* name;
        // Slots 0, 1, 6, 7 and 8 have no place on the screen; their filler values would give
        // themselves away if one were drawn.
        float volts[9];
        // Listed from left to right as on the screen, which is not the order of the slots.
        const char* texts[4]; // volts[3], volts[2], volts[5], volts[4]
    };
    const Case cases[] = {
        {"rounded",
         {9, 9, 4.996f, 12.06f, 11.96f, -5.004f, 9, 9, 9},
         {"12.1v", "5.00v", "-5.00v", "12.0v"}},
        {"negative",
         {1, 1, -3.3f, -12.0f, -12.04f, 0.0f, 1, 1, 1},
         {"-12.0v", "-3.30v", "0.00v", "-12.0v"}},
        {"zero", {7, 7, 0, 0, 0, 0, 7, 7, 7}, {"0.0v", "0.00v", "0.00v", "0.0v"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::copy(std::begin(c.volts), std::end(c.volts), view->Sensor().volts);
        Locked([&] { view->DrawVolts(); });
        // The left edges of the four places, in the order of Case::texts.
        const float lefts[4] = {30, 65, 100, 135};
        std::vector<ExpectedText> texts;
        for (int i = 0; i < 4; i++)
            texts.push_back({c.texts[i], {lefts[i], kVoltBaseline}, kLabelGrey});
        EXPECT_TRUE(ShowsTexts(kVoltArea, Region(kVoltArea), texts));
    }
}

// The driver marks what a machine has no input for, and the reader stores it
// as missing: such a line or place is cleared and left blank, never drawn as
// a made-up reading.
TEST_P(ReadoutsTest, AnInputTheMachineLacksLeavesItsLineOrPlaceBlank) {
    // What is shown when nothing is missing. Each case expects these lists less the one entry it
    // takes away, so the remaining texts must keep their points and not close the gap.
    const std::vector<ExpectedText> temps = {{"40\xC2\xB0", {2, kLine[0]}, {75, 240, 75, 255}},
                                             {"30\xC2\xB0", {2, kLine[1]}, {45, 190, 165, 255}},
                                             {"50\xC2\xB0", {2, kLine[2]}, {165, 120, 45, 255}}};
    const std::vector<ExpectedText> volts = {{"12.1v", {30, kVoltBaseline}, kLabelGrey},
                                             {"5.00v", {65, kVoltBaseline}, kLabelGrey},
                                             {"-5.00v", {100, kVoltBaseline}, kLabelGrey},
                                             {"-12.0v", {135, kVoltBaseline}, kLabelGrey}};
    struct Case {
        const char* name;
        int tempSlot; // the temperature slot that is missing, or -1
        int voltSlot; // the voltage slot that is missing, or -1
    };
    const Case cases[] = {
        {"nothing missing", -1, -1},       {"the top temperature", 0, -1},
        {"the middle temperature", 1, -1}, {"the bottom temperature", 2, -1},
        {"the +12 V place", -1, 3},        {"the +5 V place", -1, 2},
        {"the -5 V place", -1, 5},         {"the -12 V place", -1, 4},
    };
    // Maps a place on the screen, counted from the left, to its slot in volts. With slot 2
    // missing, place 1 (5.00v at 65) is dropped and the texts at 30, 100 and 135 stay.
    const int voltPlaces[4] = {3, 2, 5, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All the values are written again for each case, since the slot that the previous case
        // marked as missing would otherwise stay missing.
        Mlm78& sensor = view->Sensor();
        const int32 shownTemps[3] = {40, 30, 50};
        const float shownVolts[9] = {1, 1, 5.0f, 12.1f, -12.0f, -5.0f, 1, 1, 1};
        std::copy(std::begin(shownTemps), std::end(shownTemps), sensor.temps);
        std::copy(std::begin(shownVolts), std::end(shownVolts), sensor.volts);
        // The two kinds mark a missing input differently: temperatures with a reserved integer,
        // voltages with NaN, which compares unequal even to itself and so cannot be found with ==.
        if (c.tempSlot >= 0)
            sensor.temps[c.tempSlot] = Mlm78::kMissingTemperature;
        if (c.voltSlot >= 0)
            sensor.volts[c.voltSlot] = NAN;
        // Something everywhere first, so a blank line must have been cleared.
        Locked([&] {
            view->SetHighColor(kLabelGrey);
            view->FillRect(kTempArea);
            view->FillRect(kVoltArea);
            view->DrawTemps();
            view->DrawVolts();
        });
        std::vector<ExpectedText> tempTexts, voltTexts;
        for (int i = 0; i < 3; i++) {
            if (i != c.tempSlot)
                tempTexts.push_back(temps[i]);
        }
        for (int i = 0; i < 4; i++) {
            if (voltPlaces[i] != c.voltSlot)
                voltTexts.push_back(volts[i]);
        }
        EXPECT_TRUE(ShowsTexts(kTempArea, Region(kTempArea), tempTexts));
        EXPECT_TRUE(ShowsTexts(kVoltArea, Region(kVoltArea), voltTexts));
    }
}

TEST_P(ReadoutsTest, AShorterTextReplacesALongerOneWithoutATrace) {
    struct Case {
        const char* name;
        // The area to compare. The fan cases of five and six digits need the wider kFanClear,
        // since their longer text runs past the column that kFanArea covers.
        BRect area;
        std::function<void(Mlm78&)> longer;
        std::function<void(Mlm78&)> shorter;
        std::vector<ExpectedText> expected;
    };
    // The cases run on one view in this order. The loop resets temperatures and fans but not
    // voltages, so the 12.1v, 5.00v and -5.00v expected at the end come from the values the view
    // was built with, and the voltage case leaves -0.8 in slot 4 for any case added after it.
    const Case cases[] = {
        {"fan",
         kFanArea,
         [](Mlm78& s) { s.fans[0] = 1000; },
         [](Mlm78& s) { s.fans[0] = 980; },
         {{"980rpm", {170, kLine[0]}, kLabelGrey}, {"3000rpm", {170, kLine[1]}, kLabelGrey}}},
        // Five digits reach past the column's right edge (212) to the view's.
        {"five-digit fan",
         kFanClear,
         [](Mlm78& s) { s.fans[0] = 11250; },
         [](Mlm78& s) { s.fans[0] = 5000; },
         {{"5000rpm", {170, kLine[0]}, kLabelGrey}, {"3000rpm", {170, kLine[1]}, kLabelGrey}}},
        // A fan count of 1, the fastest the chip reports.
        {"six-digit fan",
         kFanClear,
         [](Mlm78& s) { s.fans[1] = 675000; },
         [](Mlm78& s) { s.fans[1] = 4821; },
         {{"5000rpm", {170, kLine[0]}, kLabelGrey}, {"4821rpm", {170, kLine[1]}, kLabelGrey}}},
        {"temperature",
         kTempArea,
         [](Mlm78& s) { s.temps[0] = -100; },
         [](Mlm78& s) { s.temps[0] = 7; },
         {{"7\xC2\xB0", {2, kLine[0]}, {15, 140, 255, 255}},
          {"30\xC2\xB0", {2, kLine[1]}, {45, 190, 165, 255}},
          {"50\xC2\xB0", {2, kLine[2]}, {165, 120, 45, 255}}}},
        // The coldest the chip's register holds, the widest temperature.
        {"coldest temperature",
         kTempArea,
         [](Mlm78& s) { s.temps[1] = -128; },
         [](Mlm78& s) { s.temps[1] = 7; },
         {{"40\xC2\xB0", {2, kLine[0]}, {75, 240, 75, 255}},
          {"7\xC2\xB0", {2, kLine[1]}, {15, 140, 255, 255}},
          {"50\xC2\xB0", {2, kLine[2]}, {165, 120, 45, 255}}}},
        // The lowest reading of IN5, the widest of the voltage texts.
        {"voltage",
         kVoltArea,
         [](Mlm78& s) { s.volts[4] = -13.91f; },
         [](Mlm78& s) { s.volts[4] = -0.8f; },
         {{"12.1v", {30, kVoltBaseline}, kLabelGrey},
          {"5.00v", {65, kVoltBaseline}, kLabelGrey},
          {"-5.00v", {100, kVoltBaseline}, kLabelGrey},
          {"-0.8v", {135, kVoltBaseline}, kLabelGrey}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mlm78& sensor = view->Sensor();
        sensor.temps[0] = 40;
        sensor.temps[1] = 30;
        sensor.temps[2] = 50;
        sensor.fans[0] = 5000;
        sensor.fans[1] = 3000;
        c.longer(sensor);
        // The full redraw puts the longer text on the screen. The shorter one is then drawn by the
        // readout methods alone, so only their own clearing can remove the rest of it.
        Redraw();
        c.shorter(sensor);
        Locked([&] {
            view->DrawTemps();
            view->DrawFans();
            view->DrawVolts();
        });
        EXPECT_TRUE(ShowsTexts(c.area, Region(c.area), c.expected));
    }
}

// With no processors there are no bars, so the whole view is the readouts.
INSTANTIATE_TEST_SUITE_P(Scales, ReadoutsTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int32>& info) {
                             // Test names end in Scale1 and Scale2 instead of the default index;
                             // googletest allows only letters, digits and underscores here.
                             return "Scale" + std::to_string(info.param);
                         });

class WholeViewTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        // One sample with no processors in it, set before Build makes the view.
        BPrivate::Testing::SetCpuTrace({{}});
        Build();
    }
};

TEST_F(WholeViewTest, OnlyTheShownValuesReachTheScreenAndEverythingElseIsBlack) {
    Mlm78& sensor = view->Sensor();
    // Only slots 2 to 5 may reach the screen; the repeated-digit values in the others are easy to
    // recognise in a failure.
    const float volts[9] = {88.8f, 77.7f, 3.31f, 5.02f, 12.1f, -11.96f, 66.6f, 55.5f, 44.4f};
    std::copy(std::begin(volts), std::end(volts), sensor.volts);
    sensor.temps[0] = 38;
    sensor.temps[1] = 44;
    sensor.temps[2] = 61;
    sensor.fans[0] = 4821;
    // One fan is missing and the third has no line, so 4821rpm is the only fan text expected.
    sensor.fans[1] = -1;
    sensor.fans[2] = 9999;
    Redraw();

    const std::vector<ExpectedText> shown = {
        {"38\xC2\xB0", {2, 12}, {69, 230, 93, 255}},
        {"44\xC2\xB0", {2, 27}, {111, 192, 63, 255}},
        {"61\xC2\xB0", {2, 42}, {255, 0, 15, 255}},
        {"4821rpm", {170, 12}, kLabelGrey},
        {"5.0v", {30, 42}, kLabelGrey},
        {"3.31v", {65, 42}, kLabelGrey},
        {"-11.96v", {100, 42}, kLabelGrey},
        {"12.1v", {135, 42}, kLabelGrey},
    };
    EXPECT_TRUE(ShowsTexts(kMonitorFrame, Region(kMonitorFrame), shown));
    // The whole string has to match, so a readout drawn twice or left out fails as well as a
    // changed order.
    EXPECT_EQ(view->readouts, "TFV");
}

} // namespace
