#ifndef LM78_SENSORS_SOURCE_H
#define LM78_SENSORS_SOURCE_H

#include "HwmonChip.h"
#include "InputRule.h"
#include "ReportSource.h"

#include <memory>
#include <string>
#include <vector>

namespace BPrivate::Lm78 {

// The machine's sensor chips as libsensors detects them. Which input feeds
// each line of the report is chosen once, when the source opens, by the rule
// of ChooseInputs over the chips as HwmonChip gives them, and held by chip
// name and input name. When an input stops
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
    // The input the rule gave a line, by the names it is found again by.
    struct Wanted {
        std::string chipName; // empty when the machine has no input for the line
        std::string device;
        std::string shownName;
        std::string driver;
        bool onlyOfDriver; // the machine's only chip of its driver
        InputKind kind;
        int channel;
        std::string label; // as --explain shows it
        const char* reason;
    };

    SensorsSource() = default;
    bool Choose();
    void FindAgain();
    bool Away() const;

    std::vector<HwmonChip> fChips;
    Wanted fWanted[kReportLines] = {};
    ChosenInput fLines[kReportLines] = {}; // a null input while it is away
    char fChipLine[32] = {};
    std::string fChipList;
    bool fRescanDue = false;
    bigtime_t fLastScan = 0;
};

} // namespace BPrivate::Lm78

#endif // LM78_SENSORS_SOURCE_H
