#include "SensorsSource.h"

#include "storage/Syscall.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sensors/sensors.h>

namespace BPrivate::Lm78 {

namespace {

// While an input stays missing after a new resolution, try again this often.
constexpr bigtime_t kRetryInterval = 5000000;

// Voltage lines by the labels sensors.conf files give them, compared in lower
// case with spaces left out.
struct VoltageLabel {
    const char* label;
    int line;
};

const VoltageLabel kVoltageLabels[] = {
    {"vcore", 0}, {"vcore1", 0}, {"cpucore", 0}, {"vcore2", 1}, {"+3.3v", 2},
    {"3.3v", 2},  {"3vcc", 2},   {"+5v", 3},     {"5v", 3},     {"+12v", 4},
    {"12v", 4},   {"-12v", 5},   {"-5v", 6},     {"+5vsb", 7},  {"5vsb", 7},
    {"vbat", 8},  {"vbatt", 8},  {"+3vbat", 8},  {"3vbat", 8},
};

// Chips that measure the processor itself; they may feed the temperature
// lines the monitor chip lacks.
const char* const kCpuTemperatureChips[] = {
    "coretemp", "k10temp", "k8temp", "zenpower", "via_cputemp", "cpu_thermal",
};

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

void ChipName(const sensors_chip_name* chip, char* name, size_t size) {
    if (sensors_snprintf_chip_name(name, size, chip) < 0)
        CopyText(name, size, chip->prefix);
}

const sensors_subfeature* InputOf(const sensors_chip_name* chip, const sensors_feature* feature) {
    switch (feature->type) {
    case SENSORS_FEATURE_IN:
        return sensors_get_subfeature(chip, feature, SENSORS_SUBFEATURE_IN_INPUT);
    case SENSORS_FEATURE_FAN:
        return sensors_get_subfeature(chip, feature, SENSORS_SUBFEATURE_FAN_INPUT);
    case SENSORS_FEATURE_TEMP:
        return sensors_get_subfeature(chip, feature, SENSORS_SUBFEATURE_TEMP_INPUT);
    default:
        return nullptr;
    }
}

int CountInputs(const sensors_chip_name* chip, sensors_feature_type type) {
    int count = 0;
    int index = 0;
    while (const sensors_feature* feature = sensors_get_features(chip, &index)) {
        if (feature->type == type && InputOf(chip, feature) != nullptr)
            count++;
    }
    return count;
}

// Of the detected chips, the one with the most voltage and fan inputs, or,
// when none has any, the first with temperature inputs.
const sensors_chip_name* ChooseChip() {
    const sensors_chip_name* best = nullptr;
    const sensors_chip_name* firstWithTemperatures = nullptr;
    int bestCount = 0;
    int index = 0;
    while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &index)) {
        int count = CountInputs(chip, SENSORS_FEATURE_IN) + CountInputs(chip, SENSORS_FEATURE_FAN);
        if (count > bestCount) {
            best = chip;
            bestCount = count;
        }
        if (firstWithTemperatures == nullptr && CountInputs(chip, SENSORS_FEATURE_TEMP) > 0)
            firstWithTemperatures = chip;
    }
    return best != nullptr ? best : firstWithTemperatures;
}

const sensors_chip_name* FindChip(const char* name) {
    const sensors_chip_name* samePrefix = nullptr;
    char detected[64];
    int index = 0;
    while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &index)) {
        ChipName(chip, detected, sizeof(detected));
        if (strcmp(detected, name) == 0)
            return chip;
        size_t prefixLength = strlen(chip->prefix);
        if (samePrefix == nullptr && strncmp(name, chip->prefix, prefixLength) == 0 &&
            name[prefixLength] == '-')
            samePrefix = chip;
    }
    return samePrefix;
}

const sensors_chip_name* FindCpuChip(const sensors_chip_name* mainChip) {
    int index = 0;
    while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &index)) {
        if (chip == mainChip)
            continue;
        for (const char* prefix : kCpuTemperatureChips) {
            if (strcmp(chip->prefix, prefix) == 0)
                return chip;
        }
    }
    return nullptr;
}

int VoltageLineOfLabel(const char* label) {
    char normal[32];
    size_t length = 0;
    for (const char* c = label; *c != '\0' && length + 1 < sizeof(normal); c++) {
        if (*c != ' ')
            normal[length++] = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    }
    normal[length] = '\0';
    for (const VoltageLabel& entry : kVoltageLabels) {
        if (strcmp(entry.label, normal) == 0)
            return entry.line;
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

} // namespace

bool SensorsSource::ChipPresent() {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    if (!AcquireLibrary())
        return false;
    bool present = ChooseChip() != nullptr;
    ReleaseLibrary();
    return present;
}

status_t SensorsSource::Open(std::unique_ptr<ReportSource>* source) {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    if (!AcquireLibrary())
        return B_ENTRY_NOT_FOUND;
    std::unique_ptr<SensorsSource> opened(new SensorsSource());
    if (!opened->Resolve(nullptr))
        return B_ENTRY_NOT_FOUND; // the destructor lets go of the library
    for (int line = 0; line < kReportLines; line++)
        opened->fWanted[line] = opened->fInputs[line].chip != nullptr;
    opened->fLastScan = Syscall::MonotonicTime();
    *source = std::move(opened);
    return B_OK;
}

SensorsSource::~SensorsSource() {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    ReleaseLibrary();
}

bool SensorsSource::Resolve(const char* mainChipName) {
    for (Input& input : fInputs)
        input = Input{};
    const sensors_chip_name* chip = mainChipName == nullptr ? ChooseChip() : FindChip(mainChipName);
    if (chip == nullptr)
        return false;
    ChipName(chip, fChipName, sizeof(fChipName));
    FormatChipLine(chip, fChipLine, sizeof(fChipLine));
    AssignVoltages(chip);
    AssignInOrder(chip, SENSORS_FEATURE_TEMP, SENSORS_SUBFEATURE_TEMP_INPUT, kFirstTemperatureLine,
                  kTemperatureLines);
    AssignInOrder(chip, SENSORS_FEATURE_FAN, SENSORS_SUBFEATURE_FAN_INPUT, kFirstFanLine,
                  kFanLines);
    if (const sensors_chip_name* cpu = FindCpuChip(chip)) {
        AssignInOrder(cpu, SENSORS_FEATURE_TEMP, SENSORS_SUBFEATURE_TEMP_INPUT,
                      kFirstTemperatureLine, kTemperatureLines);
    }
    return true;
}

// Labelled inputs go to the lines their labels name; the others fill the
// lines left free, in their order.
void SensorsSource::AssignVoltages(const sensors_chip_name* chip) {
    int index = 0;
    while (const sensors_feature* feature = sensors_get_features(chip, &index)) {
        const sensors_subfeature* input =
            feature->type == SENSORS_FEATURE_IN ? InputOf(chip, feature) : nullptr;
        if (input == nullptr)
            continue;
        char* label = sensors_get_label(chip, feature);
        int line = label != nullptr ? VoltageLineOfLabel(label) : -1;
        free(label);
        if (line >= 0 && fInputs[line].chip == nullptr)
            Assign(line, chip, feature, input);
    }
    index = 0;
    int line = 0;
    while (const sensors_feature* feature = sensors_get_features(chip, &index)) {
        const sensors_subfeature* input =
            feature->type == SENSORS_FEATURE_IN ? InputOf(chip, feature) : nullptr;
        if (input == nullptr || Holds(chip, input->number))
            continue;
        while (line < kVoltageLines && fInputs[line].chip != nullptr)
            line++;
        if (line == kVoltageLines)
            return;
        Assign(line, chip, feature, input);
    }
}

bool SensorsSource::Holds(const sensors_chip_name* chip, int subfeature) const {
    for (const Input& input : fInputs) {
        if (input.chip == chip && input.subfeature == subfeature)
            return true;
    }
    return false;
}

void SensorsSource::AssignInOrder(const sensors_chip_name* chip, int featureType,
                                  int subfeatureType, int firstLine, int lineCount) {
    int line = firstLine;
    int index = 0;
    while (const sensors_feature* feature = sensors_get_features(chip, &index)) {
        if (feature->type != featureType)
            continue;
        const sensors_subfeature* input = sensors_get_subfeature(
            chip, feature, static_cast<sensors_subfeature_type>(subfeatureType));
        if (input == nullptr)
            continue;
        while (line < firstLine + lineCount && fInputs[line].chip != nullptr)
            line++;
        if (line == firstLine + lineCount)
            return;
        Assign(line, chip, feature, input);
    }
}

// Takes an input for a line if it reads now; one that does not is left out
// until the next resolution.
void SensorsSource::Assign(int line, const sensors_chip_name* chip, const sensors_feature* feature,
                           const sensors_subfeature* input) {
    double value;
    if (sensors_get_value(chip, input->number, &value) != 0)
        return;
    Input& target = fInputs[line];
    target.chip = chip;
    target.subfeature = input->number;
    ChipName(chip, target.chipName, sizeof(target.chipName));
    CopyText(target.feature, sizeof(target.feature), feature->name);
    char* label = sensors_get_label(chip, feature);
    CopyText(target.label, sizeof(target.label), label);
    free(label);
}

bool SensorsSource::Incomplete() const {
    for (int line = 0; line < kReportLines; line++) {
        if (fWanted[line] && fInputs[line].chip == nullptr)
            return true;
    }
    return false;
}

ssize_t SensorsSource::Report(char* buffer, size_t size) {
    std::lock_guard<std::recursive_mutex> guard(sLibraryLock);
    const bigtime_t now = Syscall::MonotonicTime();
    if (fRescanDue || (Incomplete() && now - fLastScan >= kRetryInterval)) {
        char chipName[sizeof(fChipName)];
        CopyText(chipName, sizeof(chipName), fChipName);
        for (Input& input : fInputs)
            input = Input{};
        if (RescanLibrary())
            Resolve(chipName);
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
    text += "source: libsensors chip ";
    text += fChipName;
    text += "\n";
    for (int line = 0; line < kReportLines; line++) {
        const Input& input = fInputs[line];
        text += LineLabel(line);
        if (input.chip == nullptr) {
            text += ": missing\n";
            continue;
        }
        text +=
            std::string(": ") + input.chipName + " " + input.feature + " \"" + input.label + "\"\n";
    }
}

} // namespace BPrivate::Lm78
