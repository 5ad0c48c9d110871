#include "HwmonChip.h"

#include <cstddef>

namespace BPrivate::Lm78 {

namespace {

// The length of the well-formed UTF-8 sequence of more than one byte at
// text[at]; 1 for any other byte.
size_t SequenceLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byte(at);
    size_t length;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
    } else {
        return 1;
    }
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 1;
    for (size_t i = 2; i < length; i++) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 1;
    }
    return length;
}

// Lower case, every character outside a-z 0-9 ':' '_' made one '_' (a
// character of more than one byte, or a byte that is no character), and the
// '_' at either end dropped, as node_exporter names a chip.
std::string Cleaned(const std::string& text) {
    std::string clean;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '_';
        clean += kept ? c : '_';
        i += kept ? 1 : SequenceLength(text, i);
    }
    const size_t first = clean.find_first_not_of('_');
    if (first == std::string::npos)
        return std::string();
    return clean.substr(first, clean.find_last_not_of('_') - first + 1);
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The length of the run of hexadecimal digits at text[start].
size_t HexRun(const std::string& text, size_t start) {
    size_t end = start;
    while (end < text.size() && IsHexDigit(text[end]))
        end++;
    return end - start;
}

// Compares two runs of hexadecimal digits as numbers: <0, 0 or >0.
int CompareNumbers(const std::string& a, size_t aStart, size_t aLength, const std::string& b,
                   size_t bStart, size_t bLength) {
    while (aLength > 1 && a[aStart] == '0') {
        aStart++;
        aLength--;
    }
    while (bLength > 1 && b[bStart] == '0') {
        bStart++;
        bLength--;
    }
    if (aLength != bLength)
        return aLength < bLength ? -1 : 1;
    return a.compare(aStart, aLength, b, bStart, bLength);
}

} // namespace

std::string DeviceKey(const std::string& devicePath, const std::string& driver) {
    if (devicePath.empty())
        return Cleaned(driver);
    const size_t slash = devicePath.rfind('/');
    const std::string name = devicePath.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string above =
        slash == std::string::npos ? std::string() : devicePath.substr(0, slash);
    const size_t parentSlash = above.rfind('/');
    const std::string folder = above.substr(parentSlash == std::string::npos ? 0 : parentSlash + 1);
    const std::string cleanName = Cleaned(name);
    const std::string cleanFolder = Cleaned(folder);
    if (cleanName.empty())
        return Cleaned(driver);
    return cleanFolder.empty() ? cleanName : cleanFolder + "_" + cleanName;
}

bool DeviceBefore(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const size_t aRun = HexRun(a, i);
        const size_t bRun = HexRun(b, j);
        if (aRun > 0 && bRun > 0) {
            if (int order = CompareNumbers(a, i, aRun, b, j, bRun); order != 0)
                return order < 0;
            i += aRun;
            j += bRun;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        i++;
        j++;
    }
    if (i < a.size() || j < b.size())
        return j < b.size();
    // Equal as numbers ("01" and "1"): the bytes decide.
    return a < b;
}

std::string InputName(const HwmonInput& input) {
    static const char* const kPrefixes[] = {"temp", "fan", "in"};
    return kPrefixes[static_cast<int>(input.kind)] + std::to_string(input.channel);
}

} // namespace BPrivate::Lm78
