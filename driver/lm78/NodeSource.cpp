/*
 * Serves the sensor report of another machine from readings the platform holds for it. Report and
 * Explain first call Choose while no line has an input; Choose collects the host's readings into
 * chips and runs the shared rule over them. Once a line has an input the choice stays for the
 * object's life, and later reports only fetch new values through the readers stored in the inputs.
 * fLines points into fChips, and those readers point into fNames and fMachine, so these must stay
 * unchanged after a choice.
 */
#include "NodeSource.h"

#include <PrintableText.h>
#include <drivers/MachineReadings.h>

#include <cstdio>
#include <cstring>

namespace BPrivate::Lm78 {

namespace {

// False for a reading of another kind, which leaves input unset; the caller then drops the
// reading.
bool KindOf(sorvane_reading_kind kind, InputKind* input) {
    switch (kind) {
    case SORVANE_READING_TEMPERATURE:
        *input = InputKind::kTemperature;
        return true;
    case SORVANE_READING_FAN:
        *input = InputKind::kFan;
        return true;
    case SORVANE_READING_VOLTAGE:
        *input = InputKind::kVoltage;
        return true;
    }
    return false;
}

// The N of "tempN", "fanN", "inN"; false for any other name.
bool Channel(const char* sensor, InputKind kind, int* channel) {
    // Indexed by the kind's number, so the order here must match InputKind's.
    static const char* const kPrefixes[] = {"temp", "fan", "in"};
    const char* prefix = kPrefixes[static_cast<int>(kind)];
    const size_t length = strlen(prefix);
    // The digit check comes first because %d alone would also take a sign or leading spaces, as in
    // "temp-1".
    if (strncmp(sensor, prefix, length) != 0 || sensor[length] < '0' || sensor[length] > '9')
        return false;
    // Catches anything after the number: "temp1" converts one field and passes, "temp1x" converts
    // two and is refused.
    char end;
    return sscanf(sensor + length, "%d%c", channel, &end) == 1;
}

// Each line of text made printable on its own, as a listing of what came
// from the host.
std::string PrintableLines(const std::string& text) {
    std::string lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines += printable_text(std::string_view(text).substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return lines;
}

} // namespace

NodeSource::NodeSource(std::string machine) : fMachine(std::move(machine)) {}

// The host's chips as the rule sees them, each input reading its newest value.
void NodeSource::Choose() {
    // Clearing is harmless only while no line is chosen: after a choice, a failed answer below
    // would leave fLines pointing at destroyed chips.
    fChips.clear();
    fNames.clear();
    struct Visit {
        NodeSource* source;
        static void Each(const sorvane_chip_reading* reading, void* cookie) {
            NodeSource* self = static_cast<Visit*>(cookie)->source;
            InputKind kind;
            int channel;
            // Channel runs only once KindOf has set kind.
            if (!KindOf(reading->kind, &kind) || !Channel(reading->sensor, kind, &channel))
                return;
            HwmonChip* chip = nullptr;
            // Readings of one chip are gathered by its device, so two chips with the same driver
            // stay apart.
            for (HwmonChip& known : self->fChips) {
                if (known.device == reading->chip)
                    chip = &known;
            }
            if (chip == nullptr) {
                self->fChips.push_back({reading->driver, reading->chip, reading->chip, 0, {}});
                chip = &self->fChips.back();
            }
            // Each Name has its own allocation, so the pointer the reader captures stays good when
            // fNames grows.
            self->fNames.push_back(std::make_unique<Name>(Name{reading->chip, reading->sensor}));
            const char* machine = self->fMachine.c_str();
            const Name* name = self->fNames.back().get();
            chip->inputs.push_back({kind, channel, reading->label, [machine, name](double* value) {
                                        return sorvane_machine_reading(machine, name->chip.c_str(),
                                                                       name->sensor.c_str(),
                                                                       value) == B_OK;
                                    }});
        }
    } visit{this};
    if (sorvane_machine_readings(fMachine.c_str(), &Visit::Each, &visit) != B_OK)
        return;
    ChooseInputs(fChips, fLines);
    // An answer that gives no line an input leaves fChosen false, and the next read or explanation
    // asks again.
    for (const ChosenInput& line : fLines)
        fChosen = fChosen || line.chip != nullptr;
    if (fChosen)
        FormatChipLine(fLines, fChipLine, sizeof(fChipLine));
}

ssize_t NodeSource::Report(char* buffer, size_t size) {
    // Until the host has answered with a chip the rule takes, it is asked
    // again at each read.
    if (!fChosen)
        Choose();
    Measurements measurements;
    Measure(fLines, measurements);
    return FormatReport(fChipLine, measurements, buffer, size);
}

void NodeSource::Explain(std::string& text) {
    if (!fChosen)
        Choose();
    text += "source: node_exporter at " + printable_text(fMachine) + "\n";
    std::string chips;
    DescribeChips(fChips, chips);
    text += PrintableLines(chips);
    for (int line = 0; line < kReportLines; line++) {
        const ChosenInput& chosen = fLines[line];
        text += LineLabel(line);
        if (chosen.chip == nullptr) {
            text += std::string(": ") + kMissingMarker + "\n";
            continue;
        }
        // An input without a label shows its own name in the quotes.
        const std::string& label = chosen.input->label;
        text += ": " + printable_text(chosen.chip->name) + " " + InputName(*chosen.input) + " \"" +
                printable_text(label.empty() ? InputName(*chosen.input) : label) + "\", " +
                chosen.reason + "\n";
    }
}

} // namespace BPrivate::Lm78
