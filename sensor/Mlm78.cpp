#include "Mlm78.h"

#include <File.h>
#include <drivers/Lm78Report.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace {

using Lm78Report::kFirstFanLine;
using Lm78Report::kFirstTemperatureLine;
using Lm78Report::kReportLines;
using Lm78Report::kVoltageLines;

// The report's fifteen values lie within its first 256 bytes.
constexpr size_t kReportBytes = 256;

bool IsMissingMarker(const char* text) {
    while (isspace(static_cast<unsigned char>(*text)))
        text++;
    const size_t length = sizeof(Lm78Report::kMissingMarker) - 1;
    return strncmp(text, Lm78Report::kMissingMarker, length) == 0 &&
           (text[length] == '\0' || isspace(static_cast<unsigned char>(text[length])));
}

// A number outside the 32-bit range does not parse.
bool ReadInt32(const char* text, int32* value) {
    long long number;
    if (sscanf(text, "%lld", &number) != 1 || number < INT32_MIN || number > INT32_MAX)
        return false;
    *value = static_cast<int32>(number);
    return true;
}

// The report is read in the C locale whatever locale the program runs in: a
// replicant's host may set one whose decimal point is a comma, or whose case
// rules do not take "INF" for "inf". glibc gives the C locale without
// allocating.
class CLocaleScope {
public:
    CLocaleScope() : fPrevious(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(fPrevious); }

private:
    static locale_t CLocale() {
        static const locale_t kLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return kLocale != static_cast<locale_t>(0) ? kLocale : LC_GLOBAL_LOCALE;
    }

    locale_t fPrevious;
};

} // namespace

Mlm78::Mlm78()
    : volts{}, temps{}, fans{-1, -1, -1}, device(new BFile(Lm78Report::kDevicePath, B_READ_ONLY)) {}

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
    CLocaleScope cLocale;
    const char* cursor = text;
    for (int value = 0; value < kReportLines; value++) {
        const char* colon = strchr(cursor, ':');
        if (colon == nullptr)
            break;
        cursor = colon + 1;
        if (IsMissingMarker(cursor)) {
            if (value < kVoltageLines)
                volts[Lm78Report::kVoltageSlots[value]] = NAN;
            else if (value < kFirstFanLine)
                temps[Lm78Report::kTemperatureSlots[value - kFirstTemperatureLine]] =
                    kMissingTemperature;
            else
                fans[value - kFirstFanLine] = -1;
        } else if (value < kVoltageLines) {
            float reading;
            if (sscanf(cursor, "%f", &reading) == 1)
                volts[Lm78Report::kVoltageSlots[value]] = Lm78Report::Volts(value, reading);
        } else if (value < kFirstFanLine) {
            ReadInt32(cursor, &temps[Lm78Report::kTemperatureSlots[value - kFirstTemperatureLine]]);
        } else {
            int32& slot = fans[value - kFirstFanLine];
            int32 count;
            if (ReadInt32(cursor, &count)) {
                slot = count;
                FanCountToRpm(slot);
            }
        }
    }
    return B_OK;
}

void Mlm78::FanCountToRpm(int32& slot) {
    if (slot == Lm78Report::kNoFan)
        slot = -1;
    else if (slot != 0)
        slot = Lm78Report::kFanClock / slot;
}
