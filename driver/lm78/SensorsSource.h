#ifndef LM78_SENSORS_SOURCE_H
#define LM78_SENSORS_SOURCE_H

#include "Registers.h"
#include "ReportSource.h"

#include <memory>
#include <string>

struct sensors_chip_name;

namespace BPrivate::Lm78 {

// The machine's sensor chips as libsensors detects them. Which input feeds
// each line of the report is chosen once, when the source opens, by the rule
// of ChooseInputs, and held by chip name and feature name. When an input stops
// reading (a module reloaded, the hwmon numbers changed) its line reports as
// missing and later reads look for that same input again, every other line
// reading on; a line the rule found no input for stays missing.
//
// libsensors reads its configuration from LM78_SENSORS_CONFIG when that names
// a file, in place of the system's sensors.conf files, and from those
// otherwise.
class SensorsSource : public ReportSource {
public:
    // B_ENTRY_NOT_FOUND when no chip has an input for any line.
    static status_t Open(std::unique_ptr<ReportSource>* source);
    // Whether some chip has an input for a line now.
    static bool ChipPresent();
    ~SensorsSource() override;

    ssize_t Report(char* buffer, size_t size) override;
    void Explain(std::string& text) override;

private:
    struct Input {
        char chipName[64]; // empty when the machine has no input for the line
        char feature[32];
        char label[64];
        const char* reason;
        const sensors_chip_name* chip; // null while the input is away
        int subfeature;
    };

    SensorsSource() = default;
    bool Choose();
    void FindAgain();
    bool Away() const;

    Input fInputs[kReportLines] = {};
    char fChipLine[32] = {};
    std::string fChips;
    bool fRescanDue = false;
    bigtime_t fLastScan = 0;
};

} // namespace BPrivate::Lm78

#endif // LM78_SENSORS_SOURCE_H
