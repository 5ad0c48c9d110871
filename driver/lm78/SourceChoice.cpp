#include "SourceChoice.h"

#include <PrintableText.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace BPrivate::Lm78 {

namespace {

constexpr char kFilePrefix[] = "file:";

// The device is asked for its paths before every open, so a bad value would
// otherwise be reported again and again.
void ReportBadValue(const char* value) {
    static std::mutex lock;
    static std::string lastReported;
    std::lock_guard<std::mutex> guard(lock);
    if (lastReported == value)
        return;
    lastReported = value;
    fprintf(stderr,
            "lm78: LM78_SOURCE=\"%s\" is not a source; use auto, simulated, file:PATH or none\n",
            printable_text(value).c_str());
}

} // namespace

SourceChoice ChooseSource(const char* value) {
    SourceChoice choice;
    if (value == nullptr || strcmp(value, "auto") == 0) {
        choice.kind = SourceKind::Sensors;
    } else if (strcmp(value, "simulated") == 0) {
        choice.kind = SourceKind::Simulated;
    } else if (strncmp(value, kFilePrefix, strlen(kFilePrefix)) == 0 &&
               value[strlen(kFilePrefix)] != '\0') {
        choice.kind = SourceKind::File;
        choice.path = value + strlen(kFilePrefix);
    } else if (strcmp(value, "none") != 0) {
        ReportBadValue(value);
    }
    return choice;
}

} // namespace BPrivate::Lm78
