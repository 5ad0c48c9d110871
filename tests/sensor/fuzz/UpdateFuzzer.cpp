// Feeds arbitrary bytes to Mlm78::Update as the report a device serves.
// Besides the sanitizers' checks, reading the same report twice must leave
// the same readings: nothing is converted a second time.

#include "../ReportDevice.h"

#include <Mlm78.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ReportDevice device;
    device.SetReport(std::string(reinterpret_cast<const char*>(data), size));
    Mlm78 reader;
    if (reader.InitCheck() != B_OK)
        abort();
    reader.Update();
    float volts[9];
    int32 temps[3], fans[3];
    memcpy(volts, reader.volts, sizeof(volts));
    memcpy(temps, reader.temps, sizeof(temps));
    memcpy(fans, reader.fans, sizeof(fans));
    if (reader.Update() != B_OK)
        abort();
    if (memcmp(volts, reader.volts, sizeof(volts)) != 0 ||
        memcmp(temps, reader.temps, sizeof(temps)) != 0 ||
        memcmp(fans, reader.fans, sizeof(fans)) != 0)
        abort();
    return 0;
}
