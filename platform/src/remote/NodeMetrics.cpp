/*
 * Turns a reply in the Prometheus text format into the few numbers a NodeMetrics holds.
 * ParseNodeMetrics cuts the text into lines, ParseSample checks the form of one line through a
 * LineReader and collects its labels, and AddNodeSeries decides by name whether the sample is
 * kept. A line of bad form fails the whole reply, while a well-formed sample that is unknown or
 * lacks a needed label is dropped without a word. AddNodeSeries takes labels already split, so a
 * reader of another format can use it too.
 */
#include "remote/NodeMetrics.h"

#include <OS.h>

#include <array>
#include <charconv>
#include <cmath>

namespace BPrivate {

namespace {

constexpr size_t kMaxLabels = kMaxSeriesLabels;
using Label = SeriesLabel;

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameByte(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

// One line of the text, read from left to right.
class LineReader {
public:
    explicit LineReader(std::string_view line) : fLine(line) {}

    void SkipBlanks() {
        while (fAt < fLine.size() && (fLine[fAt] == ' ' || fLine[fAt] == '\t'))
            fAt++;
    }
    bool AtEnd() const { return fAt == fLine.size(); }
    bool Take(char c) {
        if (fAt < fLine.size() && fLine[fAt] == c) {
            fAt++;
            return true;
        }
        return false;
    }

    // A metric name may hold ':' too; a label name may not.
    std::string_view Name(bool metric) {
        // An unfit first byte leaves fAt where it is and gives an empty view, which ParseSample
        // takes as a missing name. The view points into the line and copies nothing.
        const size_t start = fAt;
        if (fAt < fLine.size() && (IsNameStart(fLine[fAt]) || (metric && fLine[fAt] == ':'))) {
            fAt++;
            while (fAt < fLine.size() && (IsNameByte(fLine[fAt]) || (metric && fLine[fAt] == ':')))
                fAt++;
        }
        return fLine.substr(start, fAt - start);
    }

    // A quoted label value with its escapes \\, \" and \n undone, kept up to
    // kMaxLabelValue bytes; false when it is not closed or holds another
    // escape.
    bool QuotedValue(std::string* value, bool* tooLong) {
        value->clear();
        *tooLong = false;
        if (!Take('"'))
            return false;
        while (fAt < fLine.size()) {
            char c = fLine[fAt++];
            if (c == '"')
                return true;
            if (c == '\\') {
                if (fAt == fLine.size())
                    return false;
                const char escaped = fLine[fAt++];
                if (escaped == 'n')
                    c = '\n';
                else if (escaped == '\\' || escaped == '"')
                    c = escaped;
                else
                    return false;
            }
            // Bytes past the limit are still consumed, so that the closing quote is found and the
            // rest of the line can be checked. An escape counts as the one byte it stands for: 128
            // times \n still fits, and one byte more sets tooLong.
            if (value->size() < kMaxLabelValue)
                *value += c;
            else
                *tooLong = true;
        }
        return false;
    }

    // The next run of bytes up to a blank or the end.
    std::string_view Token() {
        const size_t start = fAt;
        while (fAt < fLine.size() && fLine[fAt] != ' ' && fLine[fAt] != '\t')
            fAt++;
        return fLine.substr(start, fAt - start);
    }

private:
    std::string_view fLine;
    size_t fAt = 0;
};

// A sample value as the format writes it: a decimal or exponent form,
// "NaN", "+Inf" or "-Inf".
bool ParseValue(std::string_view token, double* value) {
    if (token == "+Inf" || token == "Inf") {
        *value = HUGE_VAL;
        return true;
    }
    if (token == "-Inf") {
        *value = -HUGE_VAL;
        return true;
    }
    if (token == "NaN") {
        *value = NAN;
        return true;
    }
    // from_chars accepts no leading '+', so it is taken off first: "+1.5e3" is read as 1500.
    if (!token.empty() && token[0] == '+')
        token.remove_prefix(1);
    // The first byte is tested because from_chars by itself would also take bare words such as
    // "nan" and "inf", which the format spells differently.
    if (token.empty() ||
        !(token[0] == '-' || token[0] == '.' || (token[0] >= '0' && token[0] <= '9')))
        return false;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), *value);
    // The number must use up the whole token, so "12x" fails; so does one that a double cannot
    // hold, such as 1e999.
    return error == std::errc() && end == token.data() + token.size();
}

// Checks the form only, since the time itself is not kept. A lone '-' is empty once its sign is
// removed and fails.
bool ParseTimestamp(std::string_view token) {
    if (!token.empty() && token[0] == '-')
        token.remove_prefix(1);
    if (token.empty() || token.size() > 19)
        return false;
    for (char c : token) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A label whose value was too long counts as absent, so no sample is ever filed under a shortened
// name. Of labels with the same name the first decides.
const Label* FindLabel(const Label* labels, size_t count, std::string_view name) {
    for (size_t i = 0; i < count; i++) {
        if (labels[i].name == name)
            return labels[i].tooLong ? nullptr : &labels[i];
    }
    return nullptr;
}

// A processor's number as its label holds it: decimal, below B_MAX_CPU_COUNT.
bool ParseCpuNumber(const std::string& text, size_t* cpu) {
    // At most four digits means at most 9999, so the sum below cannot overflow. Leading zeros are
    // accepted: "0012" is processor 12. The result is written on success only.
    if (text.empty() || text.size() > 4)
        return false;
    size_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + size_t(c - '0');
    }
    if (number >= B_MAX_CPU_COUNT)
        return false;
    *cpu = number;
    return true;
}

// Adds up the modes of one processor: user 10 and system 5 give 15 busy seconds. A sample that is
// negative, not finite, or without a usable cpu or mode label changes nothing.
void AddCpuSeconds(NodeMetrics* metrics, const Label* cpu, const Label* mode, double value) {
    size_t number;
    if (cpu == nullptr || mode == nullptr || !ParseCpuNumber(cpu->value, &number) ||
        !std::isfinite(value) || value < 0)
        return;
    // The vector grows before the mode is looked at, so a processor with only idle time still gets
    // its entry. An idle sample of cpu "3" on an empty vector leaves four zeros. ParseCpuNumber's
    // bound limits how far a reply can make it grow.
    if (metrics->busySeconds.size() <= number)
        metrics->busySeconds.resize(number + 1, 0.0);
    if (mode->value != "idle" && mode->value != "iowait")
        metrics->busySeconds[number] += value;
}

bool HwmonKind(std::string_view name, NodeMetrics::Kind* kind) {
    if (name == "node_hwmon_temp_celsius")
        *kind = NodeMetrics::Kind::kTemperature;
    else if (name == "node_hwmon_fan_rpm")
        *kind = NodeMetrics::Kind::kFan;
    else if (name == "node_hwmon_in_volts")
        *kind = NodeMetrics::Kind::kVoltage;
    else
        return false;
    return true;
}

// The three lists share one bound, kMaxHwmonSeries, so they are counted together.
size_t HwmonEntries(const NodeMetrics& metrics) {
    return metrics.readings.size() + metrics.chipNames.size() + metrics.labels.size();
}

} // namespace

void AddNodeSeries(NodeMetrics* metrics, std::string_view name, const SeriesLabel* labels,
                   size_t count, double value) {
    if (name == "node_cpu_seconds_total") {
        AddCpuSeconds(metrics, FindLabel(labels, count, "cpu"), FindLabel(labels, count, "mode"),
                      value);
        return;
    }
    // The prefix is tested first, so that the many other series are dismissed before any label is
    // searched. Once the lists are full, further hwmon series are dropped, but processor seconds
    // are still added above.
    if (name.substr(0, 11) != "node_hwmon_" || HwmonEntries(*metrics) >= kMaxHwmonSeries)
        return;
    const Label* chip = FindLabel(labels, count, "chip");
    if (chip == nullptr)
        return;
    NodeMetrics::Kind kind;
    if (HwmonKind(name, &kind)) {
        const Label* sensor = FindLabel(labels, count, "sensor");
        // NaN means there is no reading to show, so none is stored; an infinity is kept.
        if (sensor != nullptr && !std::isnan(value))
            metrics->readings.push_back({chip->value, sensor->value, kind, value});
    } else if (name == "node_hwmon_chip_names") {
        if (const Label* chipName = FindLabel(labels, count, "chip_name"))
            metrics->chipNames.push_back({chip->value, chipName->value});
    } else if (name == "node_hwmon_sensor_label") {
        const Label* sensor = FindLabel(labels, count, "sensor");
        const Label* label = FindLabel(labels, count, "label");
        if (sensor != nullptr && label != nullptr)
            metrics->labels.push_back({chip->value, sensor->value, label->value});
    }
}

namespace {

// One sample line; on failure, what is wrong with it.
const char* ParseSample(std::string_view line, NodeMetrics* metrics,
                        std::array<Label, kMaxLabels>& labels) {
    // Nothing reaches metrics until the entire line has passed, so a bad line adds nothing of its
    // own.
    LineReader reader(line);
    const std::string_view name = reader.Name(true);
    if (name.empty())
        return "a series has no metric name";
    reader.SkipBlanks();
    size_t count = 0;
    if (reader.Take('{')) {
        reader.SkipBlanks();
        // The closing brace is looked for at the start of each round, which allows both "{}" and a
        // comma after the last label, as in {cpu="0",}.
        while (!reader.Take('}')) {
            // Tested before the slot is taken, so labels[count] stays inside the array; the 33rd
            // label fails the line.
            if (count == kMaxLabels)
                return "a series has too many labels";
            Label& label = labels[count++];
            label.name = reader.Name(false);
            if (label.name.empty())
                return "a label has no name";
            reader.SkipBlanks();
            if (!reader.Take('='))
                return "a label has no '='";
            reader.SkipBlanks();
            if (!reader.QuotedValue(&label.value, &label.tooLong))
                return "a label value is not a closed, quoted text";
            reader.SkipBlanks();
            if (!reader.Take(',')) {
                if (!reader.Take('}'))
                    return "labels are not separated by ','";
                break;
            }
            reader.SkipBlanks();
        }
        reader.SkipBlanks();
    }
    double value;
    if (!ParseValue(reader.Token(), &value))
        return "a series has no value that is a number";
    reader.SkipBlanks();
    if (!reader.AtEnd()) {
        if (!ParseTimestamp(reader.Token()))
            return "a series has a time stamp that is not a whole number";
        reader.SkipBlanks();
        if (!reader.AtEnd())
            return "a series has more than a value and a time stamp";
    }
    // Only the first count entries belong to this line; those after them may still hold labels of
    // an earlier one. The names are views into the reply's text, so AddNodeSeries must copy
    // whatever it keeps.
    AddNodeSeries(metrics, name, labels.data(), count, value);
    return nullptr;
}

} // namespace

// The result is emptied at the start and again when a line fails, so a caller never sees half a
// reply.
status_t ParseNodeMetrics(std::string_view text, NodeMetrics* metrics, std::string* problem) {
    *metrics = NodeMetrics();
    if (text.size() > kMaxMetricsReply) {
        *problem = "the reply is longer than 4 MiB";
        return B_BAD_DATA;
    }
    // Declared outside the loop so that the strings' buffers are reused from line to line.
    std::array<Label, kMaxLabels> labels;
    size_t lineNumber = 0;
    while (!text.empty()) {
        // Blank lines and comments are counted too, so the number in a problem is the line's place
        // in the reply.
        lineNumber++;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its newline; then end is npos, substr has taken all the text, and
        // this empties it so the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        size_t first = 0;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            first++;
        line.remove_prefix(first);
        if (line.empty() || line[0] == '#')
            continue;
        if (const char* wrong = ParseSample(line, metrics, labels)) {
            *problem = "line " + std::to_string(lineNumber) + ": " + wrong;
            *metrics = NodeMetrics();
            return B_BAD_DATA;
        }
    }
    return B_OK;
}

} // namespace BPrivate
