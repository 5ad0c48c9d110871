#include "SensorsSource.h"

#include "InputRule.h"
#include "SayOnce.h"
#include "storage/Syscall.h"

#include <PrintableText.h>

#include <climits>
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
            SayOnce("LM78_SENSORS_CONFIG=\"" + printable_text(path) + "\": cannot be read");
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

// The chip's full name ("nct6775-isa-0290"), by which it is found again after
// a new scan; its driver's name when libsensors cannot print it.
std::string ChipName(const sensors_chip_name* chip) {
    char name[256];
    if (sensors_snprintf_chip_name(name, sizeof(name), chip) < 0)
        return chip->prefix;
    return name;
}

// The chip's device as the kernel's sysfs path, links resolved: the target of
// the hwmon folder's device link, or the folder itself where a driver of the
// old kind keeps its files in its device's folder; empty when it has none.
std::string DevicePath(const sensors_chip_name* chip) {
    if (chip->path == nullptr)
        return std::string();
    char resolved[PATH_MAX];
    if (realpath((std::string(chip->path) + "/device").c_str(), resolved) != nullptr)
        return resolved;
    if (realpath(chip->path, resolved) == nullptr)
        return std::string();
    const char* base = strrchr(resolved, '/');
    return base != nullptr && strncmp(base + 1, "hwmon", 5) != 0 ? resolved : std::string();
}

// The kind of a feature the rule reads and its input subfeature; false for a
// feature of another kind or without an input.
bool InputOf(const sensors_chip_name* chip, const sensors_feature* feature, InputKind* kind,
             const sensors_subfeature** input) {
    sensors_subfeature_type type;
    switch (feature->type) {
    case SENSORS_FEATURE_IN:
        *kind = InputKind::kVoltage;
        type = SENSORS_SUBFEATURE_IN_INPUT;
        break;
    case SENSORS_FEATURE_FAN:
        *kind = InputKind::kFan;
        type = SENSORS_SUBFEATURE_FAN_INPUT;
        break;
    case SENSORS_FEATURE_TEMP:
        *kind = InputKind::kTemperature;
        type = SENSORS_SUBFEATURE_TEMP_INPUT;
        break;
    default:
        return false;
    }
    *input = sensors_get_subfeature(chip, feature, type);
    return *input != nullptr;
}

// The label libsensors gives a feature; empty when the driver and
// sensors.conf give none, as libsensors then answers with the feature's name.
std::string LabelOf(const sensors_chip_name* chip, const sensors_feature* feature) {
    std::string label;
    char* text = sensors_get_label(chip, feature);
    if (text != nullptr && strcmp(text, feature->name) != 0)
        label = text;
    free(text);
    return label;
}

// Every chip libsensors detects, with the inputs the rule reads.
std::vector<HwmonChip> DetectedChips() {
    std::vector<HwmonChip> chips;
    int index = 0;
    while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &index)) {
        HwmonChip entry = {chip->prefix,
                           ChipName(chip),
                           DeviceKey(DevicePath(chip), chip->prefix),
                           chip->addr,
                           {}};
        int featureIndex = 0;
        while (const sensors_feature* feature = sensors_get_features(chip, &featureIndex)) {
            InputKind kind;
            const sensors_subfeature* input;
            int channel;
            if (!InputOf(chip, feature, &kind, &input) ||
                sscanf(feature->name, "%*[a-z]%d", &channel) != 1)
                continue;
            const int number = input->number;
            entry.inputs.push_back(
                {kind, channel, LabelOf(chip, feature), [chip, number](double* value) {
                     return sensors_get_value(chip, number, value) == 0;
                 }});
        }
        chips.push_back(std::move(entry));
    }
    return chips;
}

// The chip by its full name and its device; after a bus was numbered anew,
// the only chip of the same driver, where it was the only one before too.
const HwmonChip* FindChip(const std::vector<HwmonChip>& chips, const std::string& name,
                          const std::string& device, const std::string& driver, bool onlyOfDriver) {
    const HwmonChip* sameDriver = nullptr;
    int driverMatches = 0;
    for (const HwmonChip& chip : chips) {
        if (chip.name == name && chip.device == device)
            return &chip;
        if (chip.driver == driver) {
            sameDriver = &chip;
            driverMatches++;
        }
    }
    return onlyOfDriver && driverMatches == 1 ? sameDriver : nullptr;
}

// Says once in the process why no chip gives the report a line, when the
// machine has chips at all: those it has.
void SayWhyNoChipServes(const std::vector<HwmonChip>& chips) {
    static bool said = false;
    if (chips.empty() || said)
        return;
    said = true;
    SayOnce("chips found: " + ChipNames(chips) + "; " +
            (AnyBoardOrProcessorChip(chips) ? "none of their inputs reads like a connected sensor"
                                            : "none of them is a board or processor sensor"));
}

const HwmonInput* FindInput(const HwmonChip& chip, InputKind kind, int channel) {
    for (const HwmonInput& input : chip.inputs) {
        if (input.kind == kind && input.channel == channel)
            return &input;
    }
    return nullptr;
}

} // namespace

bool SensorsSource::ChipPresent() {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    if (!AcquireLibrary())
        return false;
    const std::vector<HwmonChip> chips = DetectedChips();
    const bool present = ChoosesAnyInput(chips);
    if (!present)
        SayWhyNoChipServes(chips);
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
    fChips.clear();
    ReleaseLibrary();
}

bool SensorsSource::Choose() {
    fChips = DetectedChips();
    ChooseInputs(fChips, fLines);
    bool any = false;
    for (int line = 0; line < kReportLines; line++) {
        const ChosenInput& chosen = fLines[line];
        if (chosen.chip == nullptr)
            continue;
        any = true;
        const std::string& label = chosen.input->label;
        int ofDriver = 0;
        for (const HwmonChip& chip : fChips)
            ofDriver += chip.driver == chosen.chip->driver ? 1 : 0;
        fWanted[line] = {chosen.chip->name,
                         chosen.chip->device,
                         ShownName(fChips, *chosen.chip),
                         chosen.chip->driver,
                         ofDriver == 1,
                         chosen.input->kind,
                         chosen.input->channel,
                         printable_text(label.empty() ? InputName(*chosen.input) : label),
                         chosen.reason};
    }
    if (!any)
        return false;
    FormatChipLine(fLines, fChipLine, sizeof(fChipLine));
    DescribeChips(fChips, fChipList);
    return true;
}

// A new scan leaves every chip stale: each line looks for its own input
// again, by name.
void SensorsSource::FindAgain() {
    fChips = sLibraryReady ? DetectedChips() : std::vector<HwmonChip>();
    for (int line = 0; line < kReportLines; line++) {
        const Wanted& wanted = fWanted[line];
        fLines[line] = ChosenInput{};
        if (wanted.chipName.empty())
            continue;
        const HwmonChip* chip =
            FindChip(fChips, wanted.chipName, wanted.device, wanted.driver, wanted.onlyOfDriver);
        const HwmonInput* input =
            chip != nullptr ? FindInput(*chip, wanted.kind, wanted.channel) : nullptr;
        if (input != nullptr)
            fLines[line] = {chip, input, wanted.reason};
    }
}

bool SensorsSource::Away() const {
    for (int line = 0; line < kReportLines; line++) {
        if (!fWanted[line].chipName.empty() && fLines[line].input == nullptr)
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
    Measure(fLines, measurements);
    for (int line = 0; line < kReportLines; line++) {
        if (fLines[line].input != nullptr && !measurements.present[line])
            fRescanDue = true;
    }
    return FormatReport(fChipLine, measurements, buffer, size);
}

void SensorsSource::Explain(std::string& text) {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    text += "source: libsensors\n";
    text += fChipList;
    for (int line = 0; line < kReportLines; line++) {
        const Wanted& wanted = fWanted[line];
        text += LineLabel(line);
        if (wanted.chipName.empty()) {
            text += std::string(": ") + kMissingMarker + "\n";
            continue;
        }
        text += ": " + wanted.shownName + " " +
                InputName({wanted.kind, wanted.channel, std::string(), nullptr}) + " \"" +
                wanted.label + "\", " + wanted.reason +
                (fLines[line].input == nullptr ? ", away now" : "") + "\n";
    }
}

} // namespace BPrivate::Lm78
