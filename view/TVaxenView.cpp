#include "TVaxenView.h"

#include "Signature.h"

#include <Alert.h>
#include <Application.h>
#include <Message.h>
#include <OS.h>

#include <Mlm78.h>
#include <TProgressBar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// 1000/49: a processor busy for the whole of a tick lights 20.41 segments,
// so the bar is full from 98 % load up and each segment is 4.9 % of load.
constexpr double kSegmentsPerBusyShare = 20.408163265306122;
constexpr bigtime_t kTickPeriod = 200000;
// The sensor is read again, and the readouts redrawn, once a second.
constexpr int32 kTicksPerRefresh = 5;

constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kLabelGrey = {200, 200, 200, 255};

// The bar area, x 28 to 168: one bar over rows 0 to 29 for a single
// processor, else 15-row bars from the top.
constexpr float kBarLeft = 28;
constexpr float kBarRight = 168;
constexpr float kSingleBarBottom = 29;
constexpr float kLinePitch = 15;

constexpr BRect kTempArea(2, 2, 27, 44);
constexpr BRect kFanArea(170, 2, 212, 44);
constexpr BRect kVoltArea(30, 32, 167, 44);
constexpr float kTempLeft = 2;
constexpr float kFanLeft = 170;
constexpr float kFirstBaseline = 12;
constexpr float kVoltBaseline = 42;

// The ramp from light blue at 20 degrees through green at 40 to red at 60,
// in two straight pieces. Clamping t before subtracting gives the clamped
// b = t - 20 without overflowing for any int32.
rgb_color TemperatureColor(int32 t) {
    const int32 b = std::clamp<int32>(t, 20, 60) - 20;
    if (b <= 19)
        return {uint8(3 * b + 15), uint8(5 * b + 140), uint8(255 - 9 * b), 255};
    const int32 d = b - 20;
    return {uint8(75 + 9 * d), uint8(240 - 12 * d), uint8(75 - 3 * d), 255};
}

} // namespace

TVaxenView::TVaxenView(BRect frame)
    : BView(frame, "Sorvane", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED), cpuCount(0), bars(NULL),
      lastTime(0), tickCount(0), sensor(NULL) {
    do_init();
}

TVaxenView::TVaxenView(BMessage* archive)
    : BView(archive), cpuCount(0), bars(NULL), lastTime(0), tickCount(0), sensor(NULL) {
    do_init();
}

TVaxenView::~TVaxenView() {
    // The bars themselves are children, deleted with the view.
    delete[] bars;
    delete sensor;
}

status_t TVaxenView::Archive(BMessage* archive, bool deep) const {
    const status_t status = BView::Archive(archive, deep);
    if (archive != NULL)
        archive->AddString("add_on", AppSig);
    return status;
}

void TVaxenView::MessageReceived(BMessage* message) {
    if (message->what == B_ABOUT_REQUESTED) {
        BAlert* about = new BAlert("About Sorvane", AboutSorvane, "OK", NULL, NULL,
                                   B_WIDTH_AS_USUAL, B_INFO_ALERT);
        about->Go(NULL);
        return;
    }
    BView::MessageReceived(message);
}

void TVaxenView::AttachedToWindow() {
    // The new window's store holds nothing the readouts painted.
    fShownTemps.Forget();
    fShownFans.Forget();
    fShownVolts.Forget();
    Window()->SetPulseRate(kTickPeriod);
}

// The platform cleared the view before Draw, so the readouts paint in full;
// what they paint becomes what they show.
void TVaxenView::Draw(BRect updateRect) {
    BView::Draw(updateRect);
    DrawTemps();
    DrawFans();
    DrawVolts();
}

void TVaxenView::Pulse() {
    const bigtime_t now = system_time();
    const double factor = kSegmentsPerBusyShare / double(now - lastTime);
    lastTime = now;

    system_info info;
    get_system_info(&info);
    // Only what the record holds is defined: a processor it does not report
    // keeps its bar as it was.
    const int32 reported = std::min(cpuCount, info.cpu_count);
    for (int32 i = 0; i < reported; i++)
        bars[i]->Update(info.cpu_infos[i].active_time, factor);

    tickCount = (tickCount + 1) % kTicksPerRefresh;
    // A sensor that did not open is never read; the view only waits for the
    // application to quit.
    if (tickCount == 0 && sensor->InitCheck() == B_OK) {
        sensor->Update();
        fRefreshing = true;
        DrawTemps();
        DrawFans();
        DrawVolts();
        fRefreshing = false;
    }
}

void TVaxenView::ShowReadout(const TReadoutPicture& picture, TReadoutPicture* shown) {
    // The same texts in the same colours on the same cleared area give the
    // same pixels: painting them again would change none.
    if (fRefreshing && picture == *shown)
        return;
    picture.Draw(this);
    *shown = picture;
}

void TVaxenView::DrawTemps() {
    TReadoutPicture picture;
    picture.Start(kTempArea);
    for (int32 i = 0; i < 3; i++) {
        const int32 t = sensor->temps[i];
        // A temperature the machine has no input for leaves its line blank.
        if (t == Mlm78::kMissingTemperature)
            continue;
        char* text = picture.AddText(TemperatureColor(t),
                                     BPoint(kTempLeft, kLinePitch * float(i) + kFirstBaseline));
        snprintf(text, TReadoutPicture::kTextSize, "%d\xC2\xB0", int(t));
    }
    ShowReadout(picture, &fShownTemps);
}

void TVaxenView::DrawFans() {
    // Five digits and more ("11250rpm") reach past the column's right edge,
    // so the clear runs to the view's, where the text is clipped: a shorter
    // text after a longer one leaves no trace.
    TReadoutPicture picture;
    picture.Start(BRect(kFanArea.left, kFanArea.top, Bounds().right, kFanArea.bottom));
    for (int32 i = 0; i < 2; i++) {
        if (sensor->fans[i] < 0)
            continue;
        char* text =
            picture.AddText(kLabelGrey, BPoint(kFanLeft, kLinePitch * float(i) + kFirstBaseline));
        snprintf(text, TReadoutPicture::kTextSize, "%drpm", int(sensor->fans[i]));
    }
    ShowReadout(picture, &fShownFans);
}

void TVaxenView::DrawVolts() {
    TReadoutPicture picture;
    picture.Start(kVoltArea);

    struct VoltText {
        int32 slot;
        const char* format;
        float left;
    };
    static constexpr VoltText kVoltTexts[4] = {
        {3, "%.1fv", 30},
        {2, "%.2fv", 65},
        {5, "%.2fv", 100},
        {4, "%.1fv", 135},
    };
    for (const VoltText& volt : kVoltTexts) {
        // A rail the machine does not have leaves its place blank.
        if (std::isnan(sensor->volts[volt.slot]))
            continue;
        char* text = picture.AddText(kLabelGrey, BPoint(volt.left, kVoltBaseline));
        snprintf(text, TReadoutPicture::kTextSize, volt.format, double(sensor->volts[volt.slot]));
    }
    ShowReadout(picture, &fShownVolts);
}

BArchivable* TVaxenView::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "TVaxenView"))
        return NULL;
    return new TVaxenView(archive);
}

void TVaxenView::do_init() {
    sensor = new Mlm78;
    // Set before the sensor check, so that a view whose sensor failed still
    // ticks from defined values.
    lastTime = system_time();
    tickCount = 0;

    if (sensor->InitCheck() != B_OK) {
        BAlert* alert = new BAlert("Error", "LM78 driver not present or already in use!", "Quit",
                                   NULL, NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT);
        alert->Go();
        if (be_app != NULL)
            be_app->PostMessage(B_QUIT_REQUESTED);
        return;
    }

    sensor->Update();

    system_info info;
    get_system_info(&info);
    cpuCount = info.cpu_count;
    bars = new TProgressBar*[cpuCount];
    for (int32 i = 0; i < cpuCount; i++) {
        const BRect frame = cpuCount == 1 ? BRect(kBarLeft, 0, kBarRight, kSingleBarBottom)
                                          : BRect(kBarLeft, kLinePitch * float(i), kBarRight,
                                                  kLinePitch * float(i) + kLinePitch - 1);
        bars[i] = new TProgressBar(frame, "CPU Progress Bar");
        AddChild(bars[i]);
    }

    SetViewColor(kBlack);
}
