#ifndef _DRIVERS_MACHINE_READINGS_H
#define _DRIVERS_MACHINE_READINGS_H

#include <SupportDefs.h>

// What a driver module serving another machine reads of it: the readings of
// the host's hardware-monitor chips in the newest answer the platform has
// (node_exporter's hwmon series). Calls may come from any thread and never
// wait for the network.

extern "C" {

typedef enum sorvane_reading_kind {
    SORVANE_READING_TEMPERATURE, // degrees Celsius
    SORVANE_READING_FAN,         // revolutions per minute
    SORVANE_READING_VOLTAGE,     // volts
} sorvane_reading_kind;

typedef struct sorvane_chip_reading {
    // The chip as the host names it: its device's path made a name, in lower
    // case ("platform_coretemp_0", "pci0000:00_0000:00:18_3").
    const char* chip;
    // The chip driver's name ("coretemp"); "" when the host names none.
    const char* driver;
    // The input: "temp1", "fan2", "in4".
    const char* sensor;
    // The input's label ("Package id 0"); "" when it has none.
    const char* label;
    sorvane_reading_kind kind;
    double value;
} sorvane_chip_reading;

typedef void (*sorvane_reading_visitor)(const sorvane_chip_reading* reading, void* cookie);

// Calls visit for every reading of machine's newest answer. B_OK;
// B_DEV_NOT_READY while no answer of the last two and a half seconds is there;
// B_BAD_VALUE for a machine the program does not watch.
status_t sorvane_machine_readings(const char* machine, sorvane_reading_visitor visit, void* cookie);

// One input's value in machine's newest answer, as above; B_ENTRY_NOT_FOUND
// when the answer does not hold it. Allocates nothing.
status_t sorvane_machine_reading(const char* machine, const char* chip, const char* sensor,
                                 double* value);

} // extern "C"

#endif // _DRIVERS_MACHINE_READINGS_H
