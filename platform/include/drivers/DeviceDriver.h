#ifndef _DEVICE_DRIVER_H
#define _DEVICE_DRIVER_H

#include <SupportDefs.h>

#include <sys/types.h>

// The interface a driver module implements. A module is a shared library in
// the platform's drivers folder, the folder drivers beside the platform
// library (lib/sorvane/drivers). The platform loads every module there the first time a program
// opens a path under /dev, and asks them which paths they serve.
//
// A module exports one C function named by SORVANE_DRIVER_ENTRY that returns
// its description. All calls may come from any thread; a module serialises
// what it shares.

#define SORVANE_DRIVER_ENTRY "sorvane_get_driver"
#define SORVANE_DRIVER_ABI 2

// Set in an open's openMode for a process that only looks at what a device
// serves and never keeps it open for long (a tool printing a report): a
// device that allows one open at a time serves such an open beside its
// holder, and does not count it as one.
#define SORVANE_OPEN_LOOK_ONLY 0x80000000u

extern "C" {

typedef struct sorvane_driver_module {
    // SORVANE_DRIVER_ABI of the headers the module was built with.
    uint32 abi;
    const char* name;

    // In the two calls below, machine is the machine the open serves: NULL
    // for the one the program runs on, else the key of another host
    // ("nas:9100"), whose readings the platform serves through
    // drivers/MachineReadings.h.

    // The device paths the module serves right now for machine, ending with
    // NULL. Asked before each open of a path under /dev, so a module
    // publishes a path only while it has something to serve there.
    const char* const* (*published_paths)(const char* machine);

    // Opens one published path for machine; on B_OK, *cookie names the open
    // device in the calls below. openMode holds the platform's B_* open-mode
    // values, with SORVANE_OPEN_LOOK_ONLY added for a process that only looks.
    status_t (*open)(const char* path, uint32 openMode, const char* machine, void** cookie);

    // Reads at most size bytes; position is the caller's file position, which
    // advances by what each read returns. The bytes moved, or a negative
    // status.
    ssize_t (*read)(void* cookie, int64 position, void* buffer, size_t size);

    // Closes the open device and frees the cookie.
    void (*close)(void* cookie);
} sorvane_driver_module;

typedef const sorvane_driver_module* (*sorvane_get_driver_function)(void);

} // extern "C"

#endif // _DEVICE_DRIVER_H
