/*
 * Picks which libsensors input feeds each line of the report. Chips are classed by driver name in
 * a table, sorted by role and then by name, and asked in that order for temperatures, fans and
 * voltages. A line is free while its chip pointer is null, and the steps fill free lines only, so
 * whatever is asked earlier wins. libsensors must be initialised before a call here, and the
 * pointers stored in the lines belong to it, so they last no longer than its chip list.
 */
#include "InputRule.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sensors/sensors.h>
#include <string>

namespace BPrivate::Lm78 {

namespace {

// What the rule knows of a chip by its driver's name. For a processor chip,
// the labels that carry the whole processor's reading, in order of
// preference; without them, or without an input so labelled, its first
// connected temperature does.
struct ChipKind {
    const char* pattern; // a driver name, or a prefix when it ends in '*'
    ChipRole role;
    // Spelled as Normalise leaves a label, lower case without spaces, and compared as a prefix:
    // "packageid" finds "Package id 0". The index is the preference, 0 before 1, and a null entry
    // is skipped.
    const char* package[2];
    bool lm78Channels; // inN is the report's line INn
};

// The first matching row wins, so an exact name must stand above a prefix that also covers it.
// "w83781d" finds its own row and keeps its LM78 channels, while "w83627hf" falls through to
// "w83*", which has none. The comparison is case-sensitive.
const ChipKind kChipKinds[] = {
    {"coretemp", ChipRole::kProcessor, {"packageid", nullptr}, false},
    {"k10temp", ChipRole::kProcessor, {"tctl", "tdie"}, false},
    {"zenpower", ChipRole::kProcessor, {"tdie", "tctl"}, false},
    {"k8temp", ChipRole::kProcessor, {}, false},
    {"via_cputemp", ChipRole::kProcessor, {}, false},
    {"cpu_thermal", ChipRole::kProcessor, {}, false},
    {"soc_thermal", ChipRole::kProcessor, {}, false},
    {"acpitz", ChipRole::kProcessorFallback, {}, false},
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
    {"iwlwifi*", ChipRole::kNotUsed, {}, false},
    {"ath1*", ChipRole::kNotUsed, {}, false},
    {"mt79*", ChipRole::kNotUsed, {}, false},
    {"BAT*", ChipRole::kNotUsed, {}, false},
    {"hidpp_battery*", ChipRole::kNotUsed, {}, false},
    {"ucsi_source_psy*", ChipRole::kNotUsed, {}, false},
};

bool Matches(const char* name, const char* pattern) {
    size_t length = strlen(pattern);
    // The star itself is left out of the comparison: "nct6*" compares four characters, so
    // "nct6775" matches. The length test keeps an empty pattern from being indexed at -1.
    if (length > 0 && pattern[length - 1] == '*')
        return strncmp(name, pattern, length - 1) == 0;
    return strcmp(name, pattern) == 0;
}

const ChipKind* KindOf(const sensors_chip_name* chip) {
    for (const ChipKind& kind : kChipKinds) {
        if (Matches(chip->prefix, kind.pattern))
            return &kind;
    }
    // No row matched. RoleOf then takes the chip for a board chip, and users of the kind must
    // check for null.
    return nullptr;
}

// The order in which chips of each role are asked.
int RoleRank(ChipRole role) {
    // The rank is the enumerator's position in ChipRole, so reordering that enum changes which
    // chips are asked first and thus which inputs win the lines.
    return static_cast<int>(role);
}

// Lower case with spaces left out, as sensors.conf files and drivers spell
// the same label in several ways.
void Normalise(const char* label, char* normal, size_t size) {
    size_t length = 0;
    // Stops one short of size to leave room for the terminator, so a long label is cut, not
    // overrun; size must be at least 1. "Package id 0" becomes "packageid0". The cast to unsigned
    // char is needed because tolower is undefined for negative values, which bytes outside ASCII
    // can be.
    for (const char* c = label; *c != '\0' && length + 1 < size; c++) {
        if (*c != ' ')
            normal[length++] = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    }
    normal[length] = '\0';
}

bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The label libsensors gives a feature, normalised; empty when the driver and
// sensors.conf give none, as libsensors then answers with the feature's name.
void LabelOf(const sensors_chip_name* chip, const sensors_feature* feature, char* normal,
             size_t size) {
    normal[0] = '\0';
    char* label = sensors_get_label(chip, feature);
    if (label != nullptr && strcmp(label, feature->name) != 0)
        Normalise(label, normal, size);
    // sensors_get_label hands over an allocated string that the caller frees; freeing null does
    // nothing.
    free(label);
}

struct Chip {
    const sensors_chip_name* chip;
    ChipRole role;
    // Null when no row of kChipKinds matches the driver; the role is then kBoard.
    const ChipKind* kind;
    char name[64];
};

// Every detected chip, in the order the rule asks them.
constexpr int kMaxChips = 64;

// Fills the array from the front and returns how many entries are in use; those past the count
// stay unset.
int SortedChips(Chip (&chips)[kMaxChips]) {
    int count = 0;
    int index = 0;
    while (const sensors_chip_name* chip = sensors_get_detected_chips(nullptr, &index)) {
        // Keeps the write below inside the array. The cut comes before the sort, so chips past the
        // 64th are dropped in libsensors' order, whatever their role.
        if (count == kMaxChips)
            break;
        Chip& entry = chips[count++];
        entry.chip = chip;
        entry.kind = KindOf(chip);
        entry.role = RoleOf(chip);
        ChipName(chip, entry.name, sizeof(entry.name));
    }
    // Role decides first, then the printed name compared as text. Two sockets named
    // "coretemp-isa-0000" and "coretemp-isa-0001" therefore come out in that order even if the
    // kernel found the second one first.
    std::stable_sort(chips, chips + count, [](const Chip& a, const Chip& b) {
        if (a.role != b.role)
            return RoleRank(a.role) < RoleRank(b.role);
        return strcmp(a.name, b.name) < 0;
    });
    return count;
}

// The value is set only when this returns true, so callers must test the result before using it. A
// null input counts as one that does not read.
bool Reads(const sensors_chip_name* chip, const sensors_subfeature* input, double* value) {
    return input != nullptr && sensors_get_value(chip, input->number, value) == 0;
}

// A temperature input that reads, and reads like a connected sensor.
bool Connected(const sensors_chip_name* chip, const sensors_subfeature* input) {
    double degrees;
    // The bounds are uneven: 0 is rejected and 125 accepted. An input that reads exactly 0 degrees
    // is thus passed over as unconnected.
    return Reads(chip, input, &degrees) && degrees > 0 && degrees <= 125;
}

// Where a board temperature stands among the board chip's inputs.
int BoardTemperatureRank(ChipRole role, const char* label) {
    // Labels arrive normalised and are matched by prefix, so "SYSTIN" ranks 0 through "sys". The
    // repeats are tested before everything else, and a label that matches no word, the empty one
    // included, ranks 2. BoardTemperatures loops over ranks 0 to 4 and has a reason text for each,
    // so a new rank needs changes there too.
    static const char* const kBoardWords[] = {"sys", "mb", "board", "motherboard", "ambient"};
    static const char* const kRepeats[] = {"peci", "smbusmaster", "tsi"};
    for (const char* word : kRepeats) {
        if (StartsWith(label, word))
            return 4;
    }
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

int VoltageLineOfLabel(const char* label) {
    for (const VoltageLabel& entry : kVoltageLabels) {
        if (strcmp(entry.label, label) == 0)
            return entry.line;
    }
    return -1;
}

// The line an unlabelled channel of the LM78 family is by its number.
int ChannelLine(const sensors_feature* feature, const char* label) {
    int channel;
    // Any label rules the channel out, even one kVoltageLabels does not know, since it says the
    // input is wired to some other rail. "in4" without a label gives 4. The number is not
    // range-checked here; Voltages does that.
    if (label[0] != '\0' || sscanf(feature->name, "in%d", &channel) != 1)
        return -1;
    return channel;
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
    Chooser(ChosenInput (&lines)[kReportLines], bool firstOnly)
        : fLines(lines), fFirstOnly(firstOnly) {
        // Clearing makes each chip pointer null, which is how the steps recognise a free line;
        // callers may therefore pass an uninitialised array.
        for (ChosenInput& line : fLines)
            line = ChosenInput{};
        fCount = SortedChips(fChips);
    }

    bool AnyGiven() const { return fAnyGiven; }

    void Temperatures() {
        bool processorRead = false;
        for (int i = 0; i < fCount; i++) {
            const Chip& chip = fChips[i];
            // The |= calls ProcessorTemperature for every processor chip, even after one has read,
            // so that each socket gets its chance at a line.
            if (chip.role == ChipRole::kProcessor)
                processorRead |= ProcessorTemperature(chip, "the processor");
        }
        // The fallback chips sort behind the board's, but are asked before them here, so the
        // processor's reading still takes the first temperature line. The loop ends with the first
        // one that reads.
        for (int i = 0; i < fCount && !processorRead; i++) {
            if (fChips[i].role == ChipRole::kProcessorFallback)
                processorRead = ProcessorTemperature(fChips[i], "the ACPI thermal zone");
        }
        for (int i = 0; i < fCount; i++) {
            // The first board chip with a connected temperature ends the search, so inputs of two
            // board chips are not mixed. A chip without one passes the turn to the next.
            if (FeedsTheBoard(fChips[i].role) && BoardTemperatures(fChips[i]))
                return;
        }
    }

    void Fans() {
        // Two passes keep the headers that turn ahead of those that do not.
        for (bool turning : {true, false}) {
            for (int i = 0; i < fCount; i++) {
                if (!FeedsTheBoard(fChips[i].role))
                    continue;
                ForEachInput(fChips[i], SENSORS_FEATURE_FAN,
                             [&](const sensors_feature* feature, const sensors_subfeature* input,
                                 const char* label) {
                                 double rpm;
                                 if (!Reads(fChips[i].chip, input, &rpm))
                                     return;
                                 // A label counts as much as motion, since a named fan is taken to
                                 // exist even when stopped. With fan1 unlabelled at 0 rpm, fan2 at
                                 // 1200 rpm and fan3 labelled but at 0 rpm, the lines go to fan2,
                                 // fan3, fan1.
                                 bool turns = rpm > 0 || label[0] != '\0';
                                 if (turns == turning)
                                     Give(FreeLine(kFirstFanLine, kFanLines), fChips[i], feature,
                                          input,
                                          turning ? "a fan of the board"
                                                  : "a fan header of the board that stands still");
                             });
            }
        }
    }

    void Voltages() {
        // Labels first, so that a rail sensors.conf names wins its line over
        // a channel that is that line only by its number.
        for (bool byLabel : {true, false}) {
            for (int i = 0; i < fCount; i++) {
                const Chip& chip = fChips[i];
                // The second pass goes by channel number, which means something only on chips
                // whose row sets lm78Channels; a chip without a row is left out as well.
                if (!FeedsTheBoard(chip.role) ||
                    (!byLabel && (chip.kind == nullptr || !chip.kind->lm78Channels)))
                    continue;
                ForEachInput(chip, SENSORS_FEATURE_IN,
                             [&](const sensors_feature* feature, const sensors_subfeature* input,
                                 const char* label) {
                                 int line = byLabel ? VoltageLineOfLabel(label)
                                                    : ChannelLine(feature, label);
                                 double volts;
                                 // The order of these tests matters: the range check must precede
                                 // the index into fLines, and FitsRegister may look only at volts
                                 // that were read. An input that fails leaves its line free for a
                                 // later input or chip.
                                 if (line < 0 || line >= kVoltageLines ||
                                     fLines[line].chip != nullptr ||
                                     !Reads(chip.chip, input, &volts) || !FitsRegister(line, volts))
                                     return;
                                 Give(line, chip, feature, input,
                                      byLabel ? "the rail its label names"
                                              : "the LM78's own channel for this line");
                             });
            }
        }
    }

private:
    // Calls visit with each feature of the type that has an input. Returning from the visitor only
    // moves on to the next feature. The label buffer is reused, so a visitor must not keep the
    // pointer.
    template <typename Visit>
    void ForEachInput(const Chip& chip, sensors_feature_type type, Visit visit) {
        int index = 0;
        // Tested before each feature, so in first-only mode the walk ends right after a Give, and
        // later walks end before they start.
        while (!(fFirstOnly && fAnyGiven)) {
            const sensors_feature* feature = sensors_get_features(chip.chip, &index);
            if (feature == nullptr)
                return;
            if (feature->type != type)
                continue;
            const sensors_subfeature* input = InputOf(chip.chip, feature);
            if (input == nullptr)
                continue;
            char label[64];
            LabelOf(chip.chip, feature, label, sizeof(label));
            visit(feature, input, label);
        }
    }

    // The temperature lines in the order they fill: top, middle, bottom.
    int FreeTemperatureLine() const {
        // Offsets from the first temperature line. With a processor at 48 degrees and board inputs
        // SYSTIN and CPUTIN, the processor takes TEMP1, SYSTIN TEMP0 and CPUTIN TEMP2.
        static const int kOrder[kTemperatureLines] = {1, 0, 2};
        for (int row : kOrder) {
            if (fLines[kFirstTemperatureLine + row].chip == nullptr)
                return kFirstTemperatureLine + row;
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

    // Accepts the -1 of a full group and drops the input, so callers need not check for a free
    // line. It does overwrite a line that is taken, so the line must come from a search for a free
    // one. The reason is kept as a pointer and must outlive the lines; callers pass string
    // literals.
    void Give(int line, const Chip& chip, const sensors_feature* feature,
              const sensors_subfeature* input, const char* reason) {
        if (line < 0)
            return;
        fLines[line] = {chip.chip, feature, input, reason};
        fAnyGiven = true;
    }

    // The chip's one reading of the whole processor, if it has a connected one.
    bool ProcessorTemperature(const Chip& chip, const char* reason) {
        const sensors_feature* best = nullptr;
        const sensors_subfeature* bestInput = nullptr;
        // One worse than the worst rank, 2, so that the first connected input is accepted whatever
        // its label.
        int bestRank = 3;
        ForEachInput(chip, SENSORS_FEATURE_TEMP,
                     [&](const sensors_feature* feature, const sensors_subfeature* input,
                         const char* label) {
                         if (!Connected(chip.chip, input))
                             return;
                         // A processor without a whole-package sensor (a
                         // Core 2's coretemp has cores only) gives its first.
                         int rank = 2;
                         // On k10temp "Tctl" ranks 0 and "Tdie" 1, so Tctl wins whichever comes
                         // first among the features.
                         for (int p = 0; p < 2 && chip.kind != nullptr; p++) {
                             if (chip.kind->package[p] != nullptr &&
                                 StartsWith(label, chip.kind->package[p]))
                                 rank = std::min(rank, p);
                         }
                         // Equal ranks keep the earlier input: with cores only, all rank 2 and the
                         // first connected core stays.
                         if (rank >= bestRank)
                             return;
                         best = feature;
                         bestInput = input;
                         bestRank = rank;
                     });
        if (best == nullptr)
            return false;
        Give(FreeTemperatureLine(), chip, best, bestInput, reason);
        // True even when no temperature line was free, because the result says that the processor
        // reads, which is what holds back the fallback chips.
        return true;
    }

    // The board chip's connected temperatures by rank; false when it has none.
    bool BoardTemperatures(const Chip& chip) {
        bool any = false;
        // One walk over the inputs per rank puts them in order without a list to sort. An input
        // has a single rank, so it is considered in only one of the walks.
        for (int rank = 0; rank <= 4; rank++) {
            ForEachInput(chip, SENSORS_FEATURE_TEMP,
                         [&](const sensors_feature* feature, const sensors_subfeature* input,
                             const char* label) {
                             if (BoardTemperatureRank(chip.role, label) != rank ||
                                 !Connected(chip.chip, input))
                                 return;
                             any = true;
                             static const char* const kReasons[] = {
                                 "the board's own temperature", "the board's processor socket",
                                 "another board temperature", "an auxiliary board input",
                                 "the board's copy of the processor's reading"};
                             Give(FreeTemperatureLine(), chip, feature, input, kReasons[rank]);
                         });
        }
        return any;
    }

    // The caller's own array, written in place, so it must outlive the Chooser.
    ChosenInput (&fLines)[kReportLines];
    const bool fFirstOnly;
    bool fAnyGiven = false;
    Chip fChips[kMaxChips];
    int fCount = 0;
};

} // namespace

// What --explain says a chip is.
static const char* RoleText(ChipRole role) {
    // There is no default case, so a compiler that checks enum switches can point out a role added
    // without a text.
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
    return "not used (graphics, battery, drive, wifi or power meter)";
}

void DescribeChips(std::string& text) {
    // Uses the same sort as the rule, but reads no sensor: a chip listed here may still feed no
    // line.
    Chip chips[kMaxChips];
    const int count = SortedChips(chips);
    for (int i = 0; i < count; i++)
        text += std::string("chip: ") + chips[i].name + ", " + RoleText(chips[i].role) + "\n";
}

void ChipName(const sensors_chip_name* chip, char* name, size_t size) {
    // A negative result means the name could not be printed. The fallback is cut to size and stays
    // terminated, but lacks bus and address, so two chips of one driver then share a name.
    if (sensors_snprintf_chip_name(name, size, chip) < 0)
        snprintf(name, size, "%s", chip->prefix);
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

bool FeedsTheBoard(ChipRole role) {
    return role == ChipRole::kSuperIo || role == ChipRole::kController || role == ChipRole::kBoard;
}

ChipRole RoleOf(const sensors_chip_name* chip) {
    const ChipKind* kind = KindOf(chip);
    // An unknown driver counts as a board chip, so its fans, labelled voltages and temperatures
    // can reach the report. Keeping one out takes a kNotUsed row in kChipKinds.
    return kind != nullptr ? kind->role : ChipRole::kBoard;
}

namespace {

// In first-only mode the later steps still run, but their walks stop at once when a line has been
// given, so they read no further inputs.
bool RunRule(ChosenInput (&lines)[kReportLines], bool firstOnly) {
    Chooser chooser(lines, firstOnly);
    chooser.Temperatures();
    chooser.Fans();
    chooser.Voltages();
    return chooser.AnyGiven();
}

} // namespace

void ChooseInputs(ChosenInput (&lines)[kReportLines]) {
    RunRule(lines, false);
}

bool ChoosesAnyInput() {
    // Scratch lines, discarded on return; only whether one was filled matters.
    ChosenInput lines[kReportLines];
    return RunRule(lines, true);
}

} // namespace BPrivate::Lm78
