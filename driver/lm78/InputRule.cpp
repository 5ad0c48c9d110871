#include "InputRule.h"

#include <PrintableText.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace BPrivate::Lm78 {

namespace {

// What the rule knows of a chip by its driver's name. For a processor chip,
// the labels that carry the whole processor's reading, in order of
// preference; without them, or without an input so labelled, its first
// connected temperature does.
struct ChipKind {
    const char* pattern; // a driver name; a prefix when it ends in '*', a suffix when it begins so
    ChipRole role;
    // Spelled as Normalise leaves a label, lower case without spaces, and compared as a prefix:
    // "packageid" finds "Package id 0". The index is the preference, 0 before 1, and a null entry
    // is skipped.
    const char* package[2];
    bool lm78Channels; // inN is the report's line INn
};

const ChipKind kChipKinds[] = {
    {"coretemp", ChipRole::kProcessor, {"packageid", nullptr}, false},
    {"k10temp", ChipRole::kProcessor, {"tctl", "tdie"}, false},
    {"zenpower", ChipRole::kProcessor, {"tdie", "tctl"}, false},
    {"k8temp", ChipRole::kProcessor, {}, false},
    {"via_cputemp", ChipRole::kProcessor, {}, false},
    {"cpu_thermal", ChipRole::kProcessor, {}, false},
    {"soc_thermal", ChipRole::kProcessor, {}, false},
    {"package_thermal", ChipRole::kProcessor, {}, false},
    {"acpitz", ChipRole::kProcessorFallback, {}, false},
    // The other zones of a system on a chip (bigcore0_thermal, gpu_thermal)
    // measure parts of the processor, never the board.
    {"*_thermal", ChipRole::kProcessorFallback, {}, false},
    {"lm78", ChipRole::kSuperIo, {}, true},
    {"lm79", ChipRole::kSuperIo, {}, true},
    {"w83781d", ChipRole::kSuperIo, {}, true},
    {"w83782d", ChipRole::kSuperIo, {}, true},
    {"w83783s", ChipRole::kSuperIo, {}, true},
    {"w83*", ChipRole::kSuperIo, {}, false},
    {"nct6*", ChipRole::kSuperIo, {}, false},
    {"nct7*", ChipRole::kSuperIo, {}, false},
    {"it8*", ChipRole::kSuperIo, {}, false},
    {"f71*", ChipRole::kSuperIo, {}, false},
    {"f81*", ChipRole::kSuperIo, {}, false},
    {"sch5*", ChipRole::kSuperIo, {}, false},
    {"smsc47*", ChipRole::kSuperIo, {}, false},
    {"pc87*", ChipRole::kSuperIo, {}, false},
    {"vt1211", ChipRole::kSuperIo, {}, false},
    {"asb100", ChipRole::kSuperIo, {}, false},
    {"dme1737", ChipRole::kSuperIo, {}, false},
    {"thinkpad", ChipRole::kController, {}, false},
    {"dell_smm", ChipRole::kController, {}, false},
    {"asus*", ChipRole::kController, {}, false},
    {"applesmc", ChipRole::kController, {}, false},
    {"gigabyte_wmi", ChipRole::kController, {}, false},
    {"hp_wmi_sensors", ChipRole::kController, {}, false},
    {"amdgpu", ChipRole::kNotUsed, {}, false},
    {"radeon", ChipRole::kNotUsed, {}, false},
    {"nouveau", ChipRole::kNotUsed, {}, false},
    {"i915", ChipRole::kNotUsed, {}, false},
    {"xe", ChipRole::kNotUsed, {}, false},
    {"nvme", ChipRole::kNotUsed, {}, false},
    {"drivetemp", ChipRole::kNotUsed, {}, false},
    {"power_meter", ChipRole::kNotUsed, {}, false},
    {"spd5118", ChipRole::kNotUsed, {}, false},
    {"jc42", ChipRole::kNotUsed, {}, false},
    {"iwlwifi*", ChipRole::kNotUsed, {}, false},
    {"ath1*", ChipRole::kNotUsed, {}, false},
    {"mt79*", ChipRole::kNotUsed, {}, false},
    {"BAT*", ChipRole::kNotUsed, {}, false},
    {"hidpp_battery*", ChipRole::kNotUsed, {}, false},
    {"ucsi_source_psy*", ChipRole::kNotUsed, {}, false},
};

// The rule reads names and labels byte by byte as ASCII, the same in every
// locale the host program may have set.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return Lower(c) >= 'a' && Lower(c) <= 'z';
}

bool IsAlphanumeric(char c) {
    return IsLetter(c) || IsDigit(c);
}

// Compares a and b in ASCII without regard to case: <0, 0 or >0.
int CompareIgnoringCase(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        const auto x = static_cast<unsigned char>(Lower(a[i]));
        const auto y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Without regard to case, as node_exporter serves driver names in lower case.
bool Matches(std::string_view name, std::string_view pattern) {
    if (!pattern.empty() && pattern.back() == '*')
        return CompareIgnoringCase(name.substr(0, pattern.size() - 1),
                                   pattern.substr(0, pattern.size() - 1)) == 0;
    if (!pattern.empty() && pattern.front() == '*')
        return name.size() >= pattern.size() - 1 &&
               CompareIgnoringCase(name.substr(name.size() - (pattern.size() - 1)),
                                   pattern.substr(1)) == 0;
    return CompareIgnoringCase(name, pattern) == 0;
}

const ChipKind* KindOf(const HwmonChip& chip) {
    for (const ChipKind& kind : kChipKinds) {
        if (Matches(chip.driver, kind.pattern))
            return &kind;
    }
    return nullptr;
}

// The order in which chips of each role are asked.
int RoleRank(ChipRole role) {
    // The rank is the enumerator's position in ChipRole, so reordering that enum changes which
    // chips are asked first and thus which inputs win the lines.
    return static_cast<int>(role);
}

// Lower case with spaces left out, as sensors.conf files and drivers spell
// the same label in several ways; as much as fits in size bytes.
void Normalise(const std::string& label, char* normal, size_t size) {
    size_t length = 0;
    for (size_t i = 0; i < label.size() && label[i] != '\0' && length + 1 < size; i++) {
        if (label[i] != ' ')
            normal[length++] = Lower(label[i]);
    }
    normal[length] = '\0';
}

bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// A chip as the rule asks it: its inputs in the order of their channels.
struct RankedChip {
    const HwmonChip* chip;
    ChipRole role;
    const ChipKind* kind;
    std::vector<const HwmonInput*> inputs;
};

// Every chip, in the order the rule asks them.
std::vector<RankedChip> RankedChips(const std::vector<HwmonChip>& chips) {
    std::vector<RankedChip> ranked;
    ranked.reserve(chips.size());
    for (const HwmonChip& chip : chips) {
        RankedChip entry = {&chip, RoleOf(chip), KindOf(chip), {}};
        for (const HwmonInput& input : chip.inputs)
            entry.inputs.push_back(&input);
        std::stable_sort(
            entry.inputs.begin(), entry.inputs.end(), [](const HwmonInput* a, const HwmonInput* b) {
                return a->kind != b->kind ? a->kind < b->kind : a->channel < b->channel;
            });
        ranked.push_back(std::move(entry));
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedChip& a, const RankedChip& b) {
        if (a.role != b.role)
            return RoleRank(a.role) < RoleRank(b.role);
        // Without regard to case, as a remote host's driver names come in
        // lower case.
        if (int order = CompareIgnoringCase(a.chip->driver, b.chip->driver); order != 0)
            return order < 0;
        return DeviceBefore(a.chip->device, b.chip->device);
    });
    return ranked;
}

bool Reads(const HwmonInput& input, double* value) {
    return input.read && input.read(value);
}

// A temperature input that reads, and reads like a connected sensor.
bool Connected(const HwmonInput& input) {
    double degrees;
    return Reads(input, &degrees) && degrees > 0 && degrees <= 125;
}

// Where a board temperature stands among the board chip's inputs.
int BoardTemperatureRank(ChipRole role, const char* label) {
    static const char* const kBoardWords[] = {"sys", "mb", "board", "motherboard", "ambient"};
    static const char* const kRepeats[] = {"peci", "smbusmaster", "tsi"};
    for (const char* word : kRepeats) {
        if (StartsWith(label, word))
            return 4;
    }
    // An Apple controller's processor die keys, TC0D, TC0E, TC0F and those
    // of a second processor.
    if (StartsWith(label, "tc") && IsDigit(label[2]) && strchr("def", label[3]) != nullptr &&
        label[3] != '\0' && label[4] == '\0')
        return 4;
    // An embedded controller's processor input repeats the package reading;
    // a super-I/O chip's is a diode of the socket's own.
    if (StartsWith(label, "cpu"))
        return role == ChipRole::kController ? 4 : 1;
    for (const char* word : kBoardWords) {
        if (StartsWith(label, word))
            return 0;
    }
    if (StartsWith(label, "aux"))
        return 3;
    return 2;
}

// Report lines by the rails sensors.conf files and drivers name, compared
// normalised.
struct VoltageLabel {
    const char* label;
    int line;
};

// Compared whole, not by prefix, so "+5v" cannot claim the line of "+5vsb" and "-12v" stays apart
// from "12v". A rail missing here, such as "3vsb", gets no line.
const VoltageLabel kVoltageLabels[] = {
    {"vcore", 0}, {"vcore1", 0}, {"cpucore", 0}, {"vcore2", 1}, {"+3.3v", 2},
    {"3.3v", 2},  {"3vcc", 2},   {"+5v", 3},     {"5v", 3},     {"+12v", 4},
    {"12v", 4},   {"-12v", 5},   {"-5v", 6},     {"+5vsb", 7},  {"5vsb", 7},
    {"vbat", 8},  {"vbatt", 8},  {"+3vbat", 8},  {"3vbat", 8},
};

// Report lines by the rails a label may name in words ("+12V Voltage", "12
// Volt", "+5 V"), by the rail's number with its sign.
const VoltageLabel kRailNumbers[] = {
    {"+3.3", 2}, {"+5", 3}, {"+12", 4}, {"-12", 5}, {"-5", 6},
};

// Words after a rail's name that make it another rail: "+5V Standby", "5V SB".
bool NamesAnotherRail(const std::string& label, size_t end) {
    static const char* const kWords[] = {"sb", "standby", "stby", "dual", "aux"};
    while (end < label.size() && !IsAlphanumeric(label[end]))
        end++;
    size_t wordEnd = end;
    while (wordEnd < label.size() && IsAlphanumeric(label[wordEnd]))
        wordEnd++;
    const std::string word = label.substr(end, wordEnd - end);
    for (const char* other : kWords) {
        if (CompareIgnoringCase(word, other) == 0)
            return true;
    }
    return false;
}

// The line of the rail whose name stands as a word in label: a sign or none,
// the rail's number, maybe a space, then "V", "Volt", "Volts" or "Voltage",
// with no letter, digit, point or sign glued to either side; -1 when none
// does. A number inside another ("+1.2V", "112V") names no rail.
int RailLineOfWords(const std::string& label) {
    static const char kMinus[] = "\xE2\x88\x92"; // the minus sign, U+2212
    for (size_t start = 0; start < label.size(); start++) {
        if (start > 0 && (IsAlphanumeric(label[start - 1]) || label[start - 1] == '.' ||
                          label[start - 1] == '+' || label[start - 1] == '-'))
            continue;
        std::string number;
        size_t at = start;
        if (label[at] == '+' || label[at] == '-') {
            number += label[at++];
        } else if (label.compare(at, 3, kMinus) == 0) {
            number += '-';
            at += 3;
        } else {
            number += '+';
        }
        const size_t digits = at;
        while (at < label.size() && (IsDigit(label[at]) || (label[at] == '.' && at > digits)))
            at++;
        if (at == digits || label[at - 1] == '.')
            continue;
        number += label.substr(digits, at - digits);
        // "12.0" is 12, "3.30" is 3.3.
        if (number.find('.') != std::string::npos) {
            number.erase(number.find_last_not_of('0') + 1);
            if (number.back() == '.')
                number.pop_back();
        }
        if (at < label.size() && label[at] == ' ')
            at++;
        size_t unitEnd = at;
        while (unitEnd < label.size() && IsLetter(label[unitEnd]))
            unitEnd++;
        const std::string unit = label.substr(at, unitEnd - at);
        const bool isUnit =
            CompareIgnoringCase(unit, "v") == 0 || CompareIgnoringCase(unit, "volt") == 0 ||
            CompareIgnoringCase(unit, "volts") == 0 || CompareIgnoringCase(unit, "voltage") == 0;
        if (!isUnit ||
            (unitEnd < label.size() && (IsAlphanumeric(label[unitEnd]) || label[unitEnd] == '.')) ||
            NamesAnotherRail(label, unitEnd))
            continue;
        for (const VoltageLabel& rail : kRailNumbers) {
            if (number == rail.label)
                return rail.line;
        }
    }
    return -1;
}

// The line the label names: by the names sensors.conf files and drivers
// give rails, else by a rail's name standing in it as a word.
int VoltageLineOfLabel(const HwmonInput& input, const char* label) {
    for (const VoltageLabel& entry : kVoltageLabels) {
        if (strcmp(entry.label, label) == 0)
            return entry.line;
    }
    return RailLineOfWords(input.label);
}

// Whether a fan header's label, normalised, names the processor's own fan:
// "CPU Fan", "CPU_FAN", "Processor Fan", never an optional, pump or water
// header ("CPU_Opt", "AIO Pump").
bool IsProcessorFan(const char* label) {
    std::string letters;
    for (const char* c = label; *c != '\0'; c++) {
        if (IsAlphanumeric(*c))
            letters += *c;
    }
    static const char* const kOther[] = {"opt", "pump", "water", "aio"};
    for (const char* other : kOther) {
        if (letters.find(other) != std::string::npos)
            return false;
    }
    return StartsWith(letters.c_str(), "cpufan") || StartsWith(letters.c_str(), "processorfan");
}

// The line an unlabelled channel of the LM78 family is by its number.
int ChannelLine(const HwmonInput& input, const char* label) {
    return label[0] == '\0' ? input.channel : -1;
}

bool FitsRegister(int line, double volts) {
    // The reading is kept in a wider type than the 8-bit register so that values below 0 or above
    // 255 show up here instead of wrapping into a plausible one.
    int32 reading = RegisterReading(line, volts);
    return reading >= 0 && reading <= 255;
}

// Gives the lines their inputs, or, asked for the first only, stops looking
// at inputs once one line has one.
class Chooser {
public:
    Chooser(const std::vector<HwmonChip>& chips, ChosenInput (&lines)[kReportLines], bool firstOnly)
        : fLines(lines), fFirstOnly(firstOnly), fChips(RankedChips(chips)) {
        for (ChosenInput& line : fLines)
            line = ChosenInput{};
    }

    bool AnyGiven() const { return fAnyGiven; }

    void Temperatures() {
        bool processorRead = false;
        for (const RankedChip& chip : fChips) {
            if (chip.role == ChipRole::kProcessor)
                processorRead |= ProcessorTemperature(chip, "the processor");
        }
        for (size_t i = 0; i < fChips.size() && !processorRead; i++) {
            if (fChips[i].role == ChipRole::kProcessorFallback)
                processorRead =
                    ProcessorTemperature(fChips[i], Matches(fChips[i].chip->driver, "acpitz")
                                                        ? "the ACPI thermal zone"
                                                        : "a thermal zone of the processor");
        }
        for (const RankedChip& chip : fChips) {
            if (FeedsTheBoard(chip.role) && BoardTemperatures(chip))
                return;
        }
    }

    void Fans() {
        // The processor's fan at any speed, as a stopped one is what a monitor
        // is for; then the fans that turn, in header order; then labelled
        // headers that stand still; then the rest.
        static const char* const kReasons[] = {
            "the processor's fan", "a fan of the board",
            "a labelled fan header of the board that stands still",
            "a fan header of the board that stands still"};
        for (int pass = 0; pass < 4; pass++) {
            for (const RankedChip& chip : fChips) {
                if (!FeedsTheBoard(chip.role))
                    continue;
                ForEachInput(
                    chip, InputKind::kFan, [&](const HwmonInput& input, const char* label) {
                        double rpm;
                        if (!Reads(input, &rpm) || FanPass(label, rpm) != pass)
                            return;
                        Give(FreeLine(kFirstFanLine, kFanLines), chip, input, kReasons[pass]);
                    });
            }
        }
    }

    void Voltages() {
        // Labels first, so that a rail sensors.conf names wins its line over
        // a channel that is that line only by its number.
        for (bool byLabel : {true, false}) {
            for (const RankedChip& chip : fChips) {
                if (!FeedsTheBoard(chip.role) ||
                    (!byLabel && (chip.kind == nullptr || !chip.kind->lm78Channels)))
                    continue;
                ForEachInput(
                    chip, InputKind::kVoltage, [&](const HwmonInput& input, const char* label) {
                        int line =
                            byLabel ? VoltageLineOfLabel(input, label) : ChannelLine(input, label);
                        double volts;
                        if (line < 0 || line >= kVoltageLines || fLines[line].chip != nullptr ||
                            !Reads(input, &volts) || !FitsRegister(line, volts))
                            return;
                        Give(line, chip, input,
                             byLabel ? "the rail its label names"
                                     : "the LM78's own channel for this line");
                    });
            }
        }
    }

private:
    static int FanPass(const char* label, double rpm) {
        if (IsProcessorFan(label))
            return 0;
        if (rpm > 0)
            return 1;
        return label[0] != '\0' ? 2 : 3;
    }

    template <typename Visit>
    void ForEachInput(const RankedChip& chip, InputKind kind, Visit visit) {
        for (const HwmonInput* input : chip.inputs) {
            if (fFirstOnly && fAnyGiven)
                return;
            if (input->kind != kind)
                continue;
            char label[64];
            Normalise(input->label, label, sizeof(label));
            visit(*input, label);
        }
    }

    // The temperature lines in the order they fill: the window's top row,
    // its middle, its bottom.
    int FreeTemperatureLine() const {
        for (int row = 0; row < kTemperatureLines; row++) {
            for (int i = 0; i < kTemperatureLines; i++) {
                const int line = kFirstTemperatureLine + i;
                if (Lm78Report::kTemperatureSlots[i] == row && fLines[line].chip == nullptr)
                    return line;
            }
        }
        return -1;
    }

    int FreeLine(int first, int count) const {
        for (int line = first; line < first + count; line++) {
            if (fLines[line].chip == nullptr)
                return line;
        }
        return -1;
    }

    void Give(int line, const RankedChip& chip, const HwmonInput& input, const char* reason) {
        if (line < 0)
            return;
        fLines[line] = {chip.chip, &input, reason};
        fAnyGiven = true;
    }

    // The chip's one reading of the whole processor, if it has a connected one.
    bool ProcessorTemperature(const RankedChip& chip, const char* reason) {
        const HwmonInput* best = nullptr;
        int bestRank = 3;
        ForEachInput(chip, InputKind::kTemperature,
                     [&](const HwmonInput& input, const char* label) {
                         if (!Connected(input))
                             return;
                         // A processor without a whole-package sensor (a Core 2's coretemp
                         // has cores only) gives its first.
                         int rank = 2;
                         for (int p = 0; p < 2 && chip.kind != nullptr; p++) {
                             if (chip.kind->package[p] != nullptr &&
                                 StartsWith(label, chip.kind->package[p]))
                                 rank = std::min(rank, p);
                         }
                         if (rank >= bestRank)
                             return;
                         best = &input;
                         bestRank = rank;
                     });
        if (best == nullptr)
            return false;
        Give(FreeTemperatureLine(), chip, *best, reason);
        return true;
    }

    // The board chip's connected temperatures by rank; false when it has none.
    bool BoardTemperatures(const RankedChip& chip) {
        bool any = false;
        for (int rank = 0; rank <= 4; rank++) {
            ForEachInput(
                chip, InputKind::kTemperature, [&](const HwmonInput& input, const char* label) {
                    if (BoardTemperatureRank(chip.role, label) != rank || !Connected(input))
                        return;
                    any = true;
                    static const char* const kReasons[] = {
                        "the board's own temperature", "the board's processor socket",
                        "another board temperature", "an auxiliary board input",
                        "the board's copy of the processor's reading"};
                    Give(FreeTemperatureLine(), chip, input, kReasons[rank]);
                });
        }
        return any;
    }

    ChosenInput (&fLines)[kReportLines];
    const bool fFirstOnly;
    bool fAnyGiven = false;
    const std::vector<RankedChip> fChips;
};

bool RunRule(const std::vector<HwmonChip>& chips, ChosenInput (&lines)[kReportLines],
             bool firstOnly) {
    Chooser chooser(chips, lines, firstOnly);
    chooser.Temperatures();
    chooser.Fans();
    chooser.Voltages();
    return chooser.AnyGiven();
}

// What --explain says a chip is.
const char* RoleText(ChipRole role) {
    switch (role) {
    case ChipRole::kProcessor:
        return "the processor";
    case ChipRole::kSuperIo:
        return "the board's monitor chip";
    case ChipRole::kController:
        return "the embedded controller";
    case ChipRole::kBoard:
        return "a board chip";
    case ChipRole::kProcessorFallback:
        return "the processor, when no processor chip reads";
    case ChipRole::kNotUsed:
        break;
    }
    return "not a board or processor sensor (graphics, battery, drive, memory, wifi or power "
           "meter)";
}

} // namespace

void ChooseInputs(const std::vector<HwmonChip>& chips, ChosenInput (&lines)[kReportLines]) {
    RunRule(chips, lines, false);
}

bool ChoosesAnyInput(const std::vector<HwmonChip>& chips) {
    ChosenInput lines[kReportLines];
    return RunRule(chips, lines, true);
}

void DescribeChips(const std::vector<HwmonChip>& chips, std::string& text) {
    for (const RankedChip& chip : RankedChips(chips))
        text += "chip: " + ShownName(chips, *chip.chip) + ", " + RoleText(chip.role) + "\n";
}

std::string ChipNames(const std::vector<HwmonChip>& chips) {
    std::string names;
    for (const RankedChip& chip : RankedChips(chips))
        names += (names.empty() ? "" : ", ") + ShownName(chips, *chip.chip);
    return names;
}

bool AnyBoardOrProcessorChip(const std::vector<HwmonChip>& chips) {
    for (const HwmonChip& chip : chips) {
        if (RoleOf(chip) != ChipRole::kNotUsed)
            return true;
    }
    return false;
}

std::string ShownName(const std::vector<HwmonChip>& chips, const HwmonChip& chip) {
    std::string shown = printable_text(chip.name);
    for (const HwmonChip& other : chips) {
        if (&other != &chip && other.name == chip.name)
            return shown + " (" + printable_text(chip.device) + ")";
    }
    return shown;
}

bool FeedsTheBoard(ChipRole role) {
    return role == ChipRole::kSuperIo || role == ChipRole::kController || role == ChipRole::kBoard;
}

ChipRole RoleOf(const HwmonChip& chip) {
    const ChipKind* kind = KindOf(chip);
    return kind != nullptr ? kind->role : ChipRole::kBoard;
}

void FormatChipLine(const ChosenInput (&lines)[kReportLines], char* line, size_t size) {
    const HwmonChip* chip = nullptr;
    for (const ChosenInput& chosen : lines) {
        if (chosen.chip == nullptr)
            continue;
        if (FeedsTheBoard(RoleOf(*chosen.chip))) {
            chip = chosen.chip;
            break;
        }
        if (chip == nullptr)
            chip = chosen.chip;
    }
    static const char* const kNamedChips[] = {"w83781d", "w83782d", "w83783s"};
    for (const char* named : kNamedChips) {
        if (chip != nullptr && chip->driver == named) {
            snprintf(line, size, "%s", named);
            return;
        }
    }
    snprintf(line, size, "lm78 %d", chip != nullptr ? chip->address : 0);
}

void Measure(const ChosenInput (&lines)[kReportLines], Measurements& measurements) {
    for (int line = 0; line < kReportLines; line++) {
        measurements.present[line] =
            lines[line].input != nullptr && Reads(*lines[line].input, &measurements.value[line]);
    }
}

} // namespace BPrivate::Lm78
