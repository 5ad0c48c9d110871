#ifndef LM78_SENSORS_SOURCE_H
#define LM78_SENSORS_SOURCE_H

#include "Registers.h"
#include "ReportSource.h"

#include <memory>

struct sensors_chip_name;
struct sensors_feature;
struct sensors_subfeature;

namespace BPrivate::Lm78 {

// The board's monitor chip as libsensors detects it. The chip and its inputs
// are resolved once when the source opens and held by chip name and label;
// when an input stops reading (a module reloaded, the hwmon numbers changed)
// that line reports as missing and the next read resolves them again.
//
// libsensors reads its configuration from LM78_SENSORS_CONFIG when that names
// a file, and from the system's sensors.conf otherwise.
class SensorsSource : public ReportSource {
public:
    // B_ENTRY_NOT_FOUND when libsensors finds no chip.
    static status_t Open(std::unique_ptr<ReportSource>* source);
    // Whether libsensors finds a chip now.
    static bool ChipPresent();
    ~SensorsSource() override;

    ssize_t Report(char* buffer, size_t size) override;
    void Explain(std::string& text) override;

private:
    struct Input {
        const sensors_chip_name* chip;
        int subfeature;
        char chipName[64];
        char feature[32];
        char label[64];
    };

    SensorsSource() = default;
    bool Resolve(const char* mainChipName);
    void AssignVoltages(const sensors_chip_name* chip);
    void AssignInOrder(const sensors_chip_name* chip, int featureType, int subfeatureType,
                       int firstLine, int lineCount);
    void Assign(int line, const sensors_chip_name* chip, const sensors_feature* feature,
                const sensors_subfeature* input);
    bool Holds(const sensors_chip_name* chip, int subfeature) const;
    bool Incomplete() const;

    Input fInputs[kReportLines] = {};
    bool fWanted[kReportLines] = {};
    char fChipName[64] = {};
    char fChipLine[32] = {};
    bool fRescanDue = false;
    bigtime_t fLastScan = 0;
};

} // namespace BPrivate::Lm78

#endif // LM78_SENSORS_SOURCE_H
