#ifndef LM78_NODE_SOURCE_H
#define LM78_NODE_SOURCE_H

#include "HwmonChip.h"
#include "InputRule.h"
#include "ReportSource.h"

#include <memory>
#include <string>
#include <vector>

namespace BPrivate::Lm78 {

// Another machine's sensor chips, as its node_exporter serves them through the
// platform: the chip driver's name from node_hwmon_chip_names, its order among
// chips of one driver from the chip label (its device's path), labels from
// node_hwmon_sensor_label, values in degrees, rpm and volts. The same rule as
// for this machine's chips chooses each line's input, once, at the first answer
// that gives some line one, and the same scaling turns the values into the
// report. Until then, and whenever the host has not answered for a while,
// every line reads as missing. The host's sensors.conf is not applied: its
// node_exporter does not read it.
class NodeSource : public ReportSource {
public:
    explicit NodeSource(std::string machine);

    ssize_t Report(char* buffer, size_t size) override;
    void Explain(std::string& text) override;

private:
    // An input as the host names it, kept for the reads of the chosen lines.
    struct Name {
        std::string chip;
        std::string sensor;
    };

    void Choose();

    const std::string fMachine;
    std::vector<HwmonChip> fChips;
    std::vector<std::unique_ptr<Name>> fNames;
    ChosenInput fLines[kReportLines] = {};
    bool fChosen = false;
    char fChipLine[32] = {};
};

} // namespace BPrivate::Lm78

#endif // LM78_NODE_SOURCE_H
