#include "ReportNumbers.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The C locale's white space, which scanf skips before a number.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether text begins with word, a lower-case word, in any case.
bool Spells(const char* text, const char* word) {
    for (; *word != '\0'; text++, word++) {
        if (Lower(*text) != *word)
            return false;
    }
    return true;
}

const char* SkipSpace(const char* text) {
    while (IsSpace(*text))
        text++;
    return text;
}

// Below this a decimal integer's digits add up exactly in 64 bits, and the
// float conversion then rounds as strtof does.
constexpr uint64_t kExactLimit = UINT64_C(100000000000000000);

// Whether scanf's "%f" takes the text, already past its white space and
// sign, as a number, as the GNU C library scans one: "nan"; "inf" or
// "infinity" in full; "0x" before a hexadecimal digit or a point; else a
// digit before or after an optional point. What follows ("1e", "0x1p") only
// shapes the value, which strtof gives. *integer is set to the digits of a
// plain decimal integer, when it is nothing more and adds up exactly.
bool ScansAsFloat(const char* text, bool* isInteger, uint64_t* integer) {
    *isInteger = false;
    if (Lower(*text) == 'n')
        return Spells(text, "nan");
    if (Lower(*text) == 'i')
        return Spells(text, "inf") && (Lower(text[3]) != 'i' || Spells(text + 3, "inity"));
    if (text[0] == '0' && Lower(text[1]) == 'x')
        return IsHexDigit(text[2]) || text[2] == '.';
    const char* c = text;
    uint64_t sum = 0;
    bool exact = true;
    for (; IsDigit(*c); c++) {
        exact = exact && sum < kExactLimit;
        sum = sum * 10 + static_cast<uint64_t>(*c - '0');
    }
    if (c == text)
        return *c == '.' && IsDigit(c[1]);
    *isInteger = exact && *c != '.' && Lower(*c) != 'e';
    *integer = sum;
    return true;
}

} // namespace

bool ParseReportFloat(const char* text, float* value) {
    const char* number = SkipSpace(text);
    const bool negative = *number == '-';
    const char* unsignedPart = number + (*number == '-' || *number == '+' ? 1 : 0);
    bool isInteger;
    uint64_t integer;
    if (!ScansAsFloat(unsignedPart, &isInteger, &integer))
        return false;
    if (isInteger) {
        const float magnitude = static_cast<float>(integer);
        *value = negative ? -magnitude : magnitude;
    } else {
        *value = strtof(number, nullptr);
    }
    return true;
}

bool ParseReportInt32(const char* text, int32* value) {
    const char* c = SkipSpace(text);
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+')
        c++;
    if (!IsDigit(*c))
        return false;
    // Past this magnitude no digit brings the number back into range.
    constexpr int64_t kBeyond = INT64_C(1) << 32;
    int64_t magnitude = 0;
    for (; IsDigit(*c); c++) {
        if (magnitude < kBeyond)
            magnitude = magnitude * 10 + (*c - '0');
    }
    const int64_t number = negative ? -magnitude : magnitude;
    if (number < INT32_MIN || number > INT32_MAX)
        return false;
    *value = static_cast<int32>(number);
    return true;
}
