#ifndef REPORT_NUMBERS_H
#define REPORT_NUMBERS_H

#include <SupportDefs.h>

// The report's numbers, read as the C library's scanf reads "%f" and "%d"
// from the start of a text: after optional white space, the same texts begin
// with a number and the same texts do not. Each returns false, leaving value
// as it was, where scanf finds no number.

// The value is strtof's for the text; an exponent beyond a float's range
// gives infinity or zero, as it does there.
bool ParseReportFloat(const char* text, float* value);

// A number outside the 32-bit range does not parse.
bool ParseReportInt32(const char* text, int32* value);

#endif // REPORT_NUMBERS_H
