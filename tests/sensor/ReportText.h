#ifndef TESTS_SENSOR_REPORT_TEXT_H
#define TESTS_SENSOR_REPORT_TEXT_H

#include <array>
#include <string>

// A report as the driver writes it: the chip line, then "IN0: v" to "FAN2: v".
inline std::string ReportText(const std::array<std::string, 15>& values) {
    static const char* const kLabels[15] = {"IN0",   "IN1",   "IN2",  "IN3",  "IN4",
                                            "IN5",   "IN6",   "IN7",  "IN8",  "TEMP0",
                                            "TEMP1", "TEMP2", "FAN0", "FAN1", "FAN2"};
    std::string text = "lm78 656\n";
    for (int line = 0; line < 15; line++)
        text += std::string(kLabels[line]) + ": " + values[line] + "\n";
    return text;
}

// A plausible report: about 2.0, 2.0, 2.0, 5.0, 12.1, -12.0, -5.0, 5.0, 3.0
// volts, 40, 30 and 50 degrees, fans of 5000 and 3000 rpm and no third fan.
inline std::string TypicalReport() {
    return ReportText({"125", "125", "125", "187", "200", "37", "45", "125", "282", "30", "40",
                       "50", "135", "225", "255"});
}

#endif // TESTS_SENSOR_REPORT_TEXT_H
