#include "SensorsSource.h"

#include "InputRule.h"
#include "storage/Syscall.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sensors/sensors.h>

namespace BPrivate::Lm78 {

namespace {

// While an input stays away, look for it again this often.
constexpr bigtime_t kRetryInterval = 5000000;

// libsensors keeps one global state per process. Every use holds this lock,
// and the library is set up while any source or probe needs it.
std::recursive_mutex sLibraryLock;
int sLibraryUsers = 0;
bool sLibraryReady = false;

bool InitLibrary() {
    FILE* config = nullptr;
    if (const char* path = getenv("LM78_SENSORS_CONFIG"); path != nullptr && path[0] != '\0') {
        config = fopen(path, "re");
        if (config == nullptr) {
            fprintf(stderr, "lm78: LM78_SENSORS_CONFIG=\"%s\": cannot be read\n", path);
            return false;
        }
    }
    int result = sensors_init(config);
    if (config != nullptr)
        fclose(config);
    return result == 0;
}

bool AcquireLibrary() {
    if (sLibraryUsers == 0) {
        sLibraryReady = InitLibrary();
        if (!sLibraryReady)
            return false;
    }
    sLibraryUsers++;
    return true;
}

void ReleaseLibrary() {
    if (--sLibraryUsers == 0 && sLibraryReady) {
        sensors_cleanup();
        sLibraryReady = false;
    }
}

// libsensors reads sysfs only when it is set up, so a new scan of the hardware
// monitors sets it up again.
bool RescanLibrary() {
    if (sLibraryReady)
        sensors_cleanup();
    sLibraryReady = InitLibrary();
    return sLibraryReady;
}

void CopyText(char* target, size_t size, const char* text) {
    snprintf(target, size, "%s", text != nullptr ? text : "");
}

// The chip by its full name; after a bus was numbered anew, the only chip of
// the same driver.
const sensors_chip_name* FindChip(const char* name) {
    const sensors_chip_name* samePrefix = nullptr;
    int prefixMatches = 0;
    char detected[64];
    int index = 0;
    while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &index)) {
        ChipName(chip, detected, sizeof(detected));
        if (strcmp(detected, name) == 0)
            return chip;
        size_t prefixLength = strlen(chip->prefix);
        if (strncmp(name, chip->prefix, prefixLength) == 0 && name[prefixLength] == '-') {
            samePrefix = chip;
            prefixMatches++;
        }
    }
    return prefixMatches == 1 ? samePrefix : nullptr;
}

// The input subfeature of the feature named name, or -1.
int FindInput(const sensors_chip_name* chip, const char* name) {
    int index = 0;
    while (const sensors_feature* feature = sensors_get_features(chip, &index)) {
        if (strcmp(feature->name, name) != 0)
            continue;
        const sensors_subfeature* input = InputOf(chip, feature);
        return input != nullptr ? input->number : -1;
    }
    return -1;
}

// The chip line the report begins with: the chip's own name for the Winbond
// parts the reader knows, otherwise "lm78" and the chip's address.
void FormatChipLine(const sensors_chip_name* chip, char* line, size_t size) {
    static const char* const kNamedChips[] = {"w83781d", "w83782d", "w83783s"};
    for (const char* named : kNamedChips) {
        if (strcmp(chip->prefix, named) == 0) {
            CopyText(line, size, named);
            return;
        }
    }
    snprintf(line, size, "lm78 %d", chip->addr);
}

// The chip the chip line names: the board's chip that feeds a line, else the
// first chip that feeds one.
const sensors_chip_name* ReportChip(const ChosenInput (&lines)[kReportLines]) {
    const sensors_chip_name* first = nullptr;
    for (const ChosenInput& line : lines) {
        if (line.chip == nullptr)
            continue;
        if (FeedsTheBoard(RoleOf(line.chip)))
            return line.chip;
        if (first == nullptr)
            first = line.chip;
    }
    return first;
}

bool AnyChosen(const ChosenInput (&lines)[kReportLines]) {
    for (const ChosenInput& line : lines) {
        if (line.chip != nullptr)
            return true;
    }
    return false;
}

} // namespace

bool SensorsSource::ChipPresent() {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    if (!AcquireLibrary())
        return false;
    const bool present = ChoosesAnyInput();
    ReleaseLibrary();
    return present;
}

status_t SensorsSource::Open(std::unique_ptr<ReportSource>* source) {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    if (!AcquireLibrary())
        return B_ENTRY_NOT_FOUND;
    std::unique_ptr<SensorsSource> opened(new SensorsSource());
    if (!opened->Choose())
        return B_ENTRY_NOT_FOUND; // the destructor lets go of the library
    opened->fLastScan = Syscall::MonotonicTime();
    *source = std::move(opened);
    return B_OK;
}

SensorsSource::~SensorsSource() {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    ReleaseLibrary();
}

bool SensorsSource::Choose() {
    ChosenInput lines[kReportLines];
    ChooseInputs(lines);
    if (!AnyChosen(lines))
        return false;
    FormatChipLine(ReportChip(lines), fChipLine, sizeof(fChipLine));
    for (int line = 0; line < kReportLines; line++) {
        const ChosenInput& chosen = lines[line];
        Input& input = fInputs[line];
        input = Input{};
        if (chosen.chip == nullptr)
            continue;
        input.chip = chosen.chip;
        input.subfeature = chosen.input->number;
        input.reason = chosen.reason;
        ChipName(chosen.chip, input.chipName, sizeof(input.chipName));
        CopyText(input.feature, sizeof(input.feature), chosen.feature->name);
        char* label = sensors_get_label(chosen.chip, chosen.feature);
        CopyText(input.label, sizeof(input.label), label);
        free(label);
    }
    DescribeChips(fChips);
    return true;
}

// A new scan leaves every chip pointer stale: each line looks for its own
// input again, by name.
void SensorsSource::FindAgain() {
    for (Input& input : fInputs) {
        input.chip = nullptr;
        if (input.chipName[0] == '\0' || !sLibraryReady)
            continue;
        const sensors_chip_name* chip = FindChip(input.chipName);
        int subfeature = chip != nullptr ? FindInput(chip, input.feature) : -1;
        if (subfeature < 0)
            continue;
        input.chip = chip;
        input.subfeature = subfeature;
    }
}

bool SensorsSource::Away() const {
    for (const Input& input : fInputs) {
        if (input.chipName[0] != '\0' && input.chip == nullptr)
            return true;
    }
    return false;
}

ssize_t SensorsSource::Report(char* buffer, size_t size) {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    const bigtime_t now = Syscall::MonotonicTime();
    if (fRescanDue || (Away() && now - fLastScan >= kRetryInterval)) {
        RescanLibrary();
        FindAgain();
        fLastScan = now;
        fRescanDue = false;
    }
    Measurements measurements;
    for (int line = 0; line < kReportLines; line++) {
        const Input& input = fInputs[line];
        measurements.present[line] =
            input.chip != nullptr &&
            sensors_get_value(input.chip, input.subfeature, &measurements.value[line]) == 0;
        if (input.chip != nullptr && !measurements.present[line])
            fRescanDue = true;
    }
    return FormatReport(fChipLine, measurements, buffer, size);
}

void SensorsSource::Explain(std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    text += "source: libsensors\n";
    text += fChips;
    for (int line = 0; line < kReportLines; line++) {
        const Input& input = fInputs[line];
        text += LineLabel(line);
        if (input.chipName[0] == '\0') {
            text += std::string(": ") + kMissingMarker + "\n";
            continue;
        }
        text += std::string(": ") + input.chipName + " " + input.feature + " \"" + input.label +
                "\", " + input.reason + (input.chip == nullptr ? ", away now" : "") + "\n";
    }
}

} // namespace BPrivate::Lm78
