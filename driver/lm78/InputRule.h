#ifndef LM78_INPUT_RULE_H
#define LM78_INPUT_RULE_H

#include "HwmonChip.h"
#include "Registers.h"

#include <cstddef>
#include <string>
#include <vector>

namespace BPrivate::Lm78 {

// What a chip is to the report, by its driver's name.
enum class ChipRole {
    kProcessor,         // the processor's own sensor: coretemp, k10temp, cpu_thermal, ...
    kSuperIo,           // a board's monitor chip: nct6775, it87, the LM78 family, ...
    kController,        // a laptop's or board's embedded controller: thinkpad, dell_smm, ...
    kBoard,             // any other chip on the board, such as an ADC or a fan controller
    kProcessorFallback, // acpitz, for the processor only when no processor chip reads
    kNotUsed,           // graphics, batteries, drives, wifi, power meters
};

// One input the rule gave a line, and the step of the rule that gave it.
struct ChosenInput {
    const HwmonChip* chip;
    const HwmonInput* input;
    const char* reason;
};

// Which input feeds which line of the report, by one ranked rule, the same
// whatever order the kernel numbered the chips in:
//
// - Temperatures fill the top row (TEMP1), then the middle (TEMP0), then the
//   bottom (TEMP2). First the processor's own reading, one per socket, socket
//   0 on top: coretemp "Package id N", k10temp Tctl (else Tdie), zenpower
//   Tdie (else Tctl), cpu_thermal, package_thermal and the like; acpitz and
//   a system on a chip's other zones only when none of those reads. Then the
//   board chip (a super-I/O chip, else an embedded controller, else another
//   board chip): inputs labelled as the system, the board or ambient first,
//   then its processor socket input (CPUTIN), then the others, then
//   auxiliary inputs (AUXTIN), then inputs that repeat the processor's
//   reading (an embedded controller's "CPU", PECI, Apple's die keys).
// - Fans of the board's chips: the processor's own fan header at any speed,
//   then those that turn, then labelled headers that read 0 rpm, then the
//   rest, each in header order.
// - Voltages: a line takes only the rail its label names (+12V on IN4, +5V on
//   IN3, -12V on IN5, -5V on IN6, and Vcore, +3.3V, 5VSB, Vbat on the lines
//   the LM78 has them on), by its name or the rail's name standing in it as a
//   word ("+12V Voltage", "12 Volt"), and only when the reading fits the
//   line's 8-bit register. An unlabelled channel feeds no line, except on the
//   LM78 family, whose channels are the report's lines.
// - A temperature at or below 0 or above 125 degrees is not connected; an
//   input sensors.conf ignores is never seen. Graphics chips, batteries,
//   drives, memory modules, wifi chips and power meters feed no line.
// - Among chips of one role the order is their driver's name (in any case),
//   then among chips of one driver their device's (DeviceBefore), never the
//   hwmon number.
//
// Lines no input fits keep a null chip: the machine has no such input. The
// chosen inputs point into chips.
void ChooseInputs(const std::vector<HwmonChip>& chips, ChosenInput (&lines)[kReportLines]);

// Whether the rule gives any line an input, found by running the rule only
// until it gives the first.
bool ChoosesAnyInput(const std::vector<HwmonChip>& chips);

// Appends a line "chip: NAME, ROLE" for each chip, in the order the rule asks
// them.
void DescribeChips(const std::vector<HwmonChip>& chips, std::string& text);

// The chips' shown names, "a, b, c", in the order the rule asks them.
std::string ChipNames(const std::vector<HwmonChip>& chips);

// Whether any chip is of a role the rule takes inputs from.
bool AnyBoardOrProcessorChip(const std::vector<HwmonChip>& chips);

// The chip's name as messages and --explain show it: its full name, and for
// chips of one name the device that tells it apart, "acpitz-acpi-0
// (lnxsystm:00_lnxtherm:01)"; every byte a terminal would act on escaped.
std::string ShownName(const std::vector<HwmonChip>& chips, const HwmonChip& chip);

// The role of a chip, by its driver's name.
ChipRole RoleOf(const HwmonChip& chip);
// Whether chips of the role are the board's, whose fans, voltages and board
// temperatures the report shows.
bool FeedsTheBoard(ChipRole role);

// The report's first line for the chosen inputs: the chip's own name for the
// Winbond parts the reader knows, otherwise "lm78" and the chip's address, of
// the board's chip that feeds a line, else of the first chip that feeds one.
void FormatChipLine(const ChosenInput (&lines)[kReportLines], char* line, size_t size);

// Reads the chosen inputs' values now; a line without an input, or whose
// input does not read, is not present.
void Measure(const ChosenInput (&lines)[kReportLines], Measurements& measurements);

} // namespace BPrivate::Lm78

#endif // LM78_INPUT_RULE_H
