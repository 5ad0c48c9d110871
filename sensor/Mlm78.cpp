#include "Mlm78.h"

#include "ReportNumbers.h"

#include <File.h>

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* kDevicePath = "/dev/misc/lm78";
// The report's fifteen values lie within its first 256 bytes.
constexpr size_t kReportBytes = 256;
constexpr int32 kNoFan = 255;
constexpr int32 kFanClock = 675000;

// How value n of the report (n from 1 to 9) becomes volts: the slot it goes
// to, and ((r * multiplier) / divisor - offset) / 100 evaluated left to right
// in double and rounded to float once. Subtracting a zero offset is exact, so
// the rows without one keep their value.
struct VoltageRow {
    int slot;
    double multiplier;
    double divisor;
    double offset;
};

const VoltageRow kVoltageRows[9] = {
    {7, 200, 125, 0},    // IN0
    {0, 200, 125, 0},    // IN1
    {1, 200, 125, 0},    // IN2
    {2, 334, 125, 0},    // IN3
    {3, 758, 125, 0},    // IN4
    {4, 514, 100, 1391}, // IN5
    {5, 314, 100, 641},  // IN6
    {6, 500, 125, 0},    // IN7
    {8, 200, 188, 0},    // IN8
};

// Values 10 to 12 go to these temperature slots, 13 to 15 to the fans in order.
const int kTemperatureSlots[3] = {1, 0, 2};

float ToVolts(const VoltageRow& row, float reading) {
    double r = reading;
    return static_cast<float>((r * row.multiplier / row.divisor - row.offset) / 100);
}

// The driver's word for an input the machine does not have, which a broken
// report cannot be taken for: it is no number, and a number that does not
// parse leaves the slot as it was.
constexpr char kMissingMarker[] = "none";

bool IsMissingMarker(const char* text) {
    while (isspace(static_cast<unsigned char>(*text)))
        text++;
    const size_t length = sizeof(kMissingMarker) - 1;
    return strncmp(text, kMissingMarker, length) == 0 &&
           (text[length] == '\0' || isspace(static_cast<unsigned char>(text[length])));
}

} // namespace

Mlm78::Mlm78() : volts{}, temps{}, fans{-1, -1, -1}, device(new BFile(kDevicePath, B_READ_ONLY)) {}

Mlm78::~Mlm78() {
    delete device;
}

status_t Mlm78::InitCheck() {
    return device->InitCheck();
}

status_t Mlm78::Update() {
    char text[kReportBytes + 1];
    ssize_t length = device->Read(text, kReportBytes);
    if (length < 0)
        length = 0;
    text[length] = '\0';

    // Value n begins after the n-th colon; each search starts right after the
    // previous colon. A value the driver marks as missing stores "missing"; a
    // value that is absent or does not parse keeps the reading it had.
    const char* cursor = text;
    for (int value = 0; value < 15; value++) {
        const char* colon = strchr(cursor, ':');
        if (colon == nullptr)
            break;
        cursor = colon + 1;
        if (IsMissingMarker(cursor)) {
            if (value < 9)
                volts[kVoltageRows[value].slot] = NAN;
            else if (value < 12)
                temps[kTemperatureSlots[value - 9]] = kMissingTemperature;
            else
                fans[value - 12] = -1;
        } else if (value < 9) {
            float reading;
            if (ParseReportFloat(cursor, &reading))
                volts[kVoltageRows[value].slot] = ToVolts(kVoltageRows[value], reading);
        } else if (value < 12) {
            ParseReportInt32(cursor, &temps[kTemperatureSlots[value - 9]]);
        } else {
            int32& slot = fans[value - 12];
            int32 count;
            if (ParseReportInt32(cursor, &count)) {
                slot = count;
                FanCountToRpm(slot);
            }
        }
    }
    return B_OK;
}

void Mlm78::FanCountToRpm(int32& slot) {
    if (slot == kNoFan)
        slot = -1;
    else if (slot != 0)
        slot = kFanClock / slot;
}
