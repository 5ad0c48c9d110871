/*
 * Builds the PromQL query for one host and reads the Prometheus server's JSON answer to it.
 * ParseQueryReply has JsonReader turn the whole text into a tree of Json values, checks the
 * envelope of status, data and result, and hands each element of the result to ReadSeries. That
 * sends ordinary series on to AddNodeSeries and keeps the series named kSampleTime as the time of
 * the newest processor sample. HostQuery creates that series under the same name, so query and
 * reader must change together. Every failure ends as a text in *problem, and *reply is written
 * only when the whole answer is good.
 */
#include "remote/QueryReply.h"

#include <PrintableText.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace BPrivate {

namespace {

constexpr char kSampleTime[] = "sorvane_sample_time";
// Far deeper than the query API's replies go, far more values than a host's
// series hold, so that no reply can exhaust the stack or the memory.
constexpr int kMaxDepth = 16;
constexpr size_t kMaxValues = 200000;
constexpr size_t kMaxQuotedReason = 200;

// A JSON value, kept as far as the reply's form needs.
struct Json {
    enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
    Type type = Type::kNull;
    // Numbers stay text until ToNumber is asked for them, so one that no double can hold does no
    // harm in a member nobody reads.
    std::string text; // a string's bytes; a number's or a literal's text
    // An array's values; an object's, each under the name of the same place.
    std::vector<Json> items;
    std::vector<std::string> names;

    // Gives NULL on anything but an object too, because names is then empty; ParseQueryReply can
    // so look up members of a root that is an array and just find none. Of members with the same
    // name the first is found. The pointer leads into items and lives as long as this value.
    const Json* Member(std::string_view name) const {
        for (size_t i = 0; i < names.size(); i++) {
            if (names[i] == name)
                return &items[i];
        }
        return nullptr;
    }
    bool IsString() const { return type == Type::kString; }
};

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : fText(text) {}

    // The whole text as one value; false with the reason otherwise.
    bool Read(Json* value, std::string* problem) {
        // Value stops after one complete value, so what follows must be blank up to the end. An
        // empty fProblem here means that the value was good and other text came after it.
        if (!Value(value, 0) || (SkipBlanks(), fAt != fText.size())) {
            *problem = fProblem.empty() ? "text after the reply" : fProblem;
            *problem += " at byte " + std::to_string(fAt);
            return false;
        }
        return true;
    }

private:
    // Keeps the first reason only. The innermost method fails first and knows best what is wrong;
    // the callers it returns through may call Fail again without covering that up. The false
    // result lets a check and its reason share one statement.
    bool Fail(const char* what) {
        if (fProblem.empty())
            fProblem = what;
        return false;
    }

    void SkipBlanks() {
        while (fAt < fText.size() && (fText[fAt] == ' ' || fText[fAt] == '\t' ||
                                      fText[fAt] == '\n' || fText[fAt] == '\r'))
            fAt++;
    }

    // Skips blanks even when c is not there, so a failure's byte number points at the unexpected
    // byte and not at the blanks before it.
    bool Take(char c) {
        SkipBlanks();
        if (fAt < fText.size() && fText[fAt] == c) {
            fAt++;
            return true;
        }
        return false;
    }

    // Dispatches on the first byte. Object and Array call back with depth + 1, so both limits are
    // tested here, before anything is read, and hold for every value wherever it stands.
    // Containers count as values too: [1,2] counts three.
    bool Value(Json* value, int depth) {
        if (depth > kMaxDepth)
            return Fail("the reply nests too deep");
        if (++fValues > kMaxValues)
            return Fail("the reply holds too many values");
        SkipBlanks();
        if (fAt == fText.size())
            return Fail("the reply ends early");
        const char c = fText[fAt];
        if (c == '{')
            return Object(value, depth);
        if (c == '[')
            return Array(value, depth);
        if (c == '"') {
            value->type = Json::Type::kString;
            return String(&value->text);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            value->type = Json::Type::kNumber;
            return Number(&value->text);
        }
        for (const char* literal : {"true", "false", "null"}) {
            const std::string_view word(literal);
            // Only the start of the text is compared. With "nullx" the literal is taken, and the
            // 'x' then fails in whoever expects a comma, a bracket or the end.
            if (fText.substr(fAt, word.size()) == word) {
                fAt += word.size();
                value->type = word == "null" ? Json::Type::kNull : Json::Type::kBool;
                value->text = word;
                return true;
            }
        }
        return Fail("a value that is not JSON");
    }

    bool Object(Json* value, int depth) {
        value->type = Json::Type::kObject;
        // Steps over the brace that Value has seen but not consumed; Array and String start the
        // same way.
        fAt++;
        if (Take('}'))
            return true;
        do {
            SkipBlanks();
            if (fAt == fText.size() || fText[fAt] != '"')
                return Fail("an object's member has no quoted name");
            value->names.emplace_back();
            // When String fails it has already given its reason, so the one about ':' is recorded
            // only if the colon itself is missing.
            if (!String(&value->names.back()) || !Take(':'))
                return Fail("an object's member has no ':'");
            // Each name gets its item at once, which keeps both vectors in step for Member. A
            // failure just before leaves one name without an item, so a tree whose Read failed
            // must not be searched.
            value->items.emplace_back();
            // The pointer into items stays valid during the call, because the nested value grows
            // only its own vectors. After a comma another member must follow, so {"a":1,} fails.
            if (!Value(&value->items.back(), depth + 1))
                return false;
        } while (Take(','));
        return Take('}') || Fail("an object is not closed");
    }

    bool Array(Json* value, int depth) {
        value->type = Json::Type::kArray;
        fAt++;
        if (Take(']'))
            return true;
        do {
            value->items.emplace_back();
            // A comma promises another value: in [1,] the ']' is read as a value and refused.
            if (!Value(&value->items.back(), depth + 1))
                return false;
        } while (Take(','));
        return Take(']') || Fail("an array is not closed");
    }

    bool Hex4(uint32* code) {
        // fAt never passes the end, so the subtraction cannot wrap.
        if (fText.size() - fAt < 4)
            return false;
        uint32 result = 0;
        for (int i = 0; i < 4; i++) {
            const char c = fText[fAt++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            result = result * 16 + uint32(digit);
        }
        *code = result;
        return true;
    }

    // Writes one code point as one to four bytes; U+20AC becomes e2 82 ac. Unicode replaces
    // surrogates before it calls this, so none is encoded.
    static void AppendUtf8(uint32 code, std::string* out) {
        if (code < 0x80) {
            *out += char(code);
        } else if (code < 0x800) {
            *out += char(0xc0 | (code >> 6));
            *out += char(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            *out += char(0xe0 | (code >> 12));
            *out += char(0x80 | ((code >> 6) & 0x3f));
            *out += char(0x80 | (code & 0x3f));
        } else {
            *out += char(0xf0 | (code >> 18));
            *out += char(0x80 | ((code >> 12) & 0x3f));
            *out += char(0x80 | ((code >> 6) & 0x3f));
            *out += char(0x80 | (code & 0x3f));
        }
    }

    // A \u escape, with the second half of a surrogate pair; a half without
    // its other is U+FFFD.
    bool Unicode(std::string* out) {
        uint32 code;
        if (!Hex4(&code))
            return false;
        if (code >= 0xd800 && code < 0xdc00 && fText.substr(fAt, 2) == "\\u") {
            // Remembers where the second escape starts, in case it proves not to belong to the
            // first.
            const size_t back = fAt;
            fAt += 2;
            uint32 low;
            if (!Hex4(&low))
                return false;
            if (low >= 0xdc00 && low < 0xe000)
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            else
                fAt = back;
        }
        AppendUtf8(code >= 0xd800 && code < 0xe000 ? 0xfffd : code, out);
        return true;
    }

    // Expects fAt on the opening quote, which both callers have checked. The text is appended to
    // out, which is empty in a new value or name.
    bool String(std::string* out) {
        fAt++;
        while (fAt < fText.size()) {
            const char c = fText[fAt++];
            if (c == '"')
                return true;
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
            // otherwise be negative and count as control bytes. They are copied unchanged.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("a text holds a control byte");
            if (c != '\\') {
                *out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and ends as a text that is not closed.
            if (fAt == fText.size())
                break;
            const char escaped = fText[fAt++];
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                *out += escaped;
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            case 'u':
                if (!Unicode(out))
                    return Fail("a \\u escape without four hexadecimal digits");
                break;
            default:
                return Fail("a text holds an unknown escape");
            }
        }
        return Fail("a text is not closed");
    }

    bool Digits() {
        const size_t start = fAt;
        while (fAt < fText.size() && fText[fAt] >= '0' && fText[fAt] <= '9')
            fAt++;
        return fAt > start;
    }

    // Checks JSON's own grammar, which is stricter than from_chars, and keeps the matching text
    // unconverted.
    bool Number(std::string* out) {
        const size_t start = fAt;
        if (fText[fAt] == '-')
            fAt++;
        const size_t digits = fAt;
        if (!Digits())
            return Fail("a number without digits");
        // digits is the place of the first digit after any sign. "007" has three digits from there
        // and fails, while "0" and "0.5" have just one before the point and pass.
        if (fText[digits] == '0' && fAt - digits > 1)
            return Fail("a number with a leading zero");
        if (fAt < fText.size() && fText[fAt] == '.') {
            fAt++;
            if (!Digits())
                return Fail("a number without digits after its point");
        }
        if (fAt < fText.size() && (fText[fAt] == 'e' || fText[fAt] == 'E')) {
            fAt++;
            if (fAt < fText.size() && (fText[fAt] == '+' || fText[fAt] == '-'))
                fAt++;
            if (!Digits())
                return Fail("a number without digits in its exponent");
        }
        *out = fText.substr(start, fAt - start);
        return true;
    }

    std::string_view fText;
    size_t fAt = 0;
    size_t fValues = 0;
    std::string fProblem;
};

// A number as JSON or the query API's sample texts write it: also "NaN",
// "+Inf" and "-Inf".
bool ToNumber(const std::string& text, double* value) {
    if (text == "NaN") {
        *value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == "+Inf" || text == "Inf" || text == "-Inf") {
        *value = text[0] == '-' ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
        return true;
    }
    // The text must be used up entirely, so an empty sample, "12x" and the out-of-range 1e999 all
    // fail.
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && stop == end;
}

// One element of the result: its labels and its sample.
bool ReadSeries(const Json& element, QueryReply* reply, bool* sawTime) {
    // Expects the form {"metric":{...},"value":[1700000000.5,"42"]}: the time is a JSON number,
    // the sample a quoted text. False condemns the whole reply; true means that the series was
    // read or deliberately left out.
    const Json* metric = element.Member("metric");
    const Json* value = element.Member("value");
    if (metric == nullptr || metric->type != Json::Type::kObject || value == nullptr ||
        value->type != Json::Type::kArray || value->items.size() != 2 ||
        value->items[0].type != Json::Type::kNumber || !value->items[1].IsString())
        return false;
    double evaluated, sample;
    if (!ToNumber(value->items[0].text, &evaluated) || !ToNumber(value->items[1].text, &sample))
        return false;
    // Each element overwrites this, so the time of the last one stays.
    reply->evaluated = evaluated;
    SeriesLabel labels[kMaxSeriesLabels];
    size_t count = 0;
    std::string_view name;
    for (size_t i = 0; i < metric->names.size(); i++) {
        const std::string& labelName = metric->names[i];
        const Json& labelValue = metric->items[i];
        if (!labelValue.IsString())
            return false;
        // The metric's name comes as one label among the others and in any place, so it is set
        // apart here and takes no slot in labels.
        if (labelName == "__name__") {
            name = labelValue.text;
            continue;
        }
        // A series with more labels than any the monitor reads is left out.
        if (count == kMaxSeriesLabels)
            return true;
        // The label keeps its place with an empty value and the flag set, and FindLabel then
        // treats it as absent. Its name is a view into the Json tree, which outlives this call.
        const bool tooLong = labelValue.text.size() > kMaxLabelValue;
        labels[count++] = {labelName, tooLong ? std::string() : labelValue.text, tooLong};
    }
    // This series carries a time and not a reading. If it is not finite, as NaN is not, sawTime
    // stays false and ParseQueryReply refuses the reply.
    if (name == kSampleTime) {
        reply->sampled = sample;
        *sawTime = std::isfinite(sample);
        return true;
    }
    AddNodeSeries(&reply->metrics, name, labels, count, sample);
    return true;
}

// The server's reason, cut short and with its control bytes escaped.
std::string Quoted(const Json* reason) {
    if (reason == nullptr || !reason->IsString())
        return "no reason given";
    // Cut before escaping, so the limit holds for the server's bytes; the escaped text can be
    // longer.
    std::string text = reason->text.substr(0, kMaxQuotedReason);
    return "\"" + printable_text(text) + "\"";
}

} // namespace

// Asks for two things joined by "or": the series AddNodeSeries knows, and the newest time stamp of
// the processor series. max() leaves a sample without a name, so label_replace gives it the one
// ReadSeries looks for. An instance a"b goes into both places as "a\"b".
std::string HostQuery(std::string_view instance) {
    // A PromQL text in double quotes: its backslashes and quotes escaped,
    // and every control byte written as \xHH.
    std::string quoted = "\"";
    for (char c : instance) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            // Room for the backslash, the x, two digits and the closing zero byte.
            char escaped[5];
            snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return "{__name__=~\"node_cpu_seconds_total|node_hwmon_temp_celsius|node_hwmon_fan_rpm|"
           "node_hwmon_in_volts|node_hwmon_chip_names|node_hwmon_sensor_label\",instance=" +
           quoted + "} or label_replace(max(timestamp(node_cpu_seconds_total{instance=" + quoted +
           "})), \"__name__\", \"" + kSampleTime + "\", \"\", \"\")";
}

status_t ParseQueryReply(std::string_view text, QueryReply* reply, std::string* problem) {
    if (text.size() > kMaxMetricsReply) {
        *problem = "the reply is longer than 4 MiB";
        return B_BAD_DATA;
    }
    // The tree must outlive the loop below, since every pointer and view taken from it leads into
    // its strings.
    Json root;
    if (!JsonReader(text).Read(&root, problem)) {
        *problem = "the reply is not JSON (" + *problem + ")";
        return B_BAD_DATA;
    }
    const Json* status = root.Member("status");
    if (status == nullptr || !status->IsString()) {
        *problem = "the reply is not a query API answer";
        return B_BAD_DATA;
    }
    if (status->text != "success") {
        *problem = "the server refused the query: " + Quoted(root.Member("error"));
        return B_BAD_DATA;
    }
    const Json* data = root.Member("data");
    const Json* type = data != nullptr ? data->Member("resultType") : nullptr;
    const Json* result = data != nullptr ? data->Member("result") : nullptr;
    if (type == nullptr || !type->IsString() || type->text != "vector" || result == nullptr ||
        result->type != Json::Type::kArray) {
        *problem = "the reply holds no vector of series";
        return B_BAD_DATA;
    }
    // Collected apart from *reply, so that a bad element late in the list leaves the caller's
    // earlier reply untouched.
    QueryReply parsed;
    bool sawTime = false;
    for (const Json& element : result->items) {
        if (!ReadSeries(element, &parsed, &sawTime)) {
            *problem = "a series of the reply is not in the query API's form";
            return B_BAD_DATA;
        }
    }
    // An unknown instance still gets a successful answer, just with no series in it, so it is
    // recognised here. Readings of chips alone are not enough.
    if (parsed.metrics.busySeconds.empty() || !sawTime) {
        *problem = "the server holds no node_cpu_seconds_total series of that instance";
        return B_BAD_DATA;
    }
    *reply = std::move(parsed);
    return B_OK;
}

} // namespace BPrivate
