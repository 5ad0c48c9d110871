/*
 * Turns a setting's text into a source kind and path by exact, case-sensitive matching, without
 * opening the file.
 */
#include "SourceChoice.h"

#include "SayOnce.h"

#include <PrintableText.h>

#include <cstring>

namespace BPrivate::Lm78 {

namespace {

constexpr char kFilePrefix[] = "file:";

} // namespace

SourceChoice ChooseSource(const char* value) {
    // Starts as None, which "none" and unrecognised values both keep.
    SourceChoice choice;
    // Set but empty is what a shell's "LM78_SOURCE= program" gives: unset.
    if (value == nullptr || value[0] == '\0' || strcmp(value, "auto") == 0) {
        choice.kind = SourceKind::Sensors;
    } else if (strcmp(value, "simulated") == 0) {
        choice.kind = SourceKind::Simulated;
    } else if (strncmp(value, kFilePrefix, strlen(kFilePrefix)) == 0 &&
               value[strlen(kFilePrefix)] != '\0') {
        choice.kind = SourceKind::File;
        // Never empty, as the condition needs a character after the prefix: "file:/a" gives "/a",
        // a bare "file:" is reported below.
        choice.path = value + strlen(kFilePrefix);
    } else if (strcmp(value, "none") != 0) {
        SayOnce("LM78_SOURCE=\"" + printable_text(value) +
                "\" is not a source; use auto, simulated, file:PATH or none");
    }
    return choice;
}

} // namespace BPrivate::Lm78
