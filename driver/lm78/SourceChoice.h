#ifndef LM78_SOURCE_CHOICE_H
#define LM78_SOURCE_CHOICE_H

#include <string>

namespace BPrivate::Lm78 {

enum class SourceKind { None, Sensors, File, Simulated };

struct SourceChoice {
    SourceKind kind = SourceKind::None;
    std::string path; // the report file, for SourceKind::File
};

// The source LM78_SOURCE names: unset, empty or "auto" for libsensors, "simulated",
// "file:PATH", "none". Any other value is reported on standard error, once per
// value, and chooses no source.
SourceChoice ChooseSource(const char* value);

} // namespace BPrivate::Lm78

#endif // LM78_SOURCE_CHOICE_H
