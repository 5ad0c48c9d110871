/*
 * Offers a remote machine's sensor readings through plain functions, as a walk over them or as a
 * single value. Both calls find the host through the network module by the machine's name and pass
 * it the current time.
 */
#include <drivers/MachineReadings.h>

#include <OS.h>

#include "remote/NetworkModule.h"

namespace {

BPrivate::RemoteHost* Host(const char* machine) {
    // The module is loaded only for a machine that is named. A null name, a failed load and an
    // unknown machine all end as nullptr, which the callers report as B_BAD_VALUE.
    const BPrivate::NetworkModule* module =
        machine != nullptr ? BPrivate::LoadNetworkModule() : nullptr;
    return module != nullptr ? module->find(machine) : nullptr;
}

sorvane_reading_kind KindOf(BPrivate::NodeMetrics::Kind kind) {
    switch (kind) {
    case BPrivate::NodeMetrics::Kind::kTemperature:
        return SORVANE_READING_TEMPERATURE;
    case BPrivate::NodeMetrics::Kind::kFan:
        return SORVANE_READING_FAN;
    case BPrivate::NodeMetrics::Kind::kVoltage:
        break;
    }
    return SORVANE_READING_VOLTAGE;
}

} // namespace

status_t sorvane_machine_readings(const char* machine, sorvane_reading_visitor visit,
                                  void* cookie) {
    BPrivate::RemoteHost* host = Host(machine);
    if (host == nullptr || visit == nullptr)
        return B_BAD_VALUE;
    return host->VisitReadings(system_time(), [&](const BPrivate::NodeMetrics::Reading& reading,
                                                  const char* driver, const char* label) {
        // The record lives on the stack and borrows its strings, so a visitor must copy what it
        // wants to keep after returning.
        const sorvane_chip_reading given = {reading.chip.c_str(),   driver,
                                            reading.sensor.c_str(), label,
                                            KindOf(reading.kind),   reading.value};
        visit(&given, cookie);
    });
}

status_t sorvane_machine_reading(const char* machine, const char* chip, const char* sensor,
                                 double* value) {
    BPrivate::RemoteHost* host = Host(machine);
    if (host == nullptr || chip == nullptr || sensor == nullptr || value == nullptr)
        return B_BAD_VALUE;
    return host->ReadingValue(system_time(), chip, sensor, value);
}
