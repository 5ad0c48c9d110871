#ifndef MLM78_H
#define MLM78_H

#include <SupportDefs.h>

#include <cstdint>

class BFile;

// Reads the LM78 driver's sensor report from /dev/misc/lm78 and turns its
// fifteen numbers into nine voltages, three temperatures and three fan
// speeds, which the readouts read straight from the fields.
//
// An input the machine does not have reads as missing: not-a-number in
// volts, kMissingTemperature in temps, -1 (no fan) in fans.
class Mlm78 {
public:
    static constexpr int32 kMissingTemperature = INT32_MIN;

    float volts[9];
    int32 temps[3];
    int32 fans[3]; // revolutions per minute; -1 means no fan

    Mlm78();
    virtual ~Mlm78();

    Mlm78(const Mlm78&) = delete;
    Mlm78& operator=(const Mlm78&) = delete;

    status_t InitCheck();
    // One read of the report; always B_OK.
    status_t Update();

private:
    void FanCountToRpm(int32& slot);

    BFile* device;
};

#endif // MLM78_H
