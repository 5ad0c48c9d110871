#ifndef LM78_REPORT_SOURCE_H
#define LM78_REPORT_SOURCE_H

#include <SupportDefs.h>

#include <string>
#include <sys/types.h>

namespace BPrivate::Lm78 {

// Where the device's report comes from: a monitor chip through libsensors, a
// report file, or a simulated chip. A source is made when the device opens.
class ReportSource {
public:
    virtual ~ReportSource() = default;

    // Writes the whole current report into buffer, which holds size bytes;
    // the length, or a negative status. Called once per device read, so it
    // allocates nothing.
    virtual ssize_t Report(char* buffer, size_t size) = 0;

    // Appends, line by line, what feeds each line of the report.
    virtual void Explain(std::string& text) = 0;
};

} // namespace BPrivate::Lm78

#endif // LM78_REPORT_SOURCE_H
