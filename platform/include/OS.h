#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

typedef int32 thread_id;

// Room for every processor a machine of today can have, so that a caller can
// keep a system_info on the stack and no call ever allocates.
#define B_MAX_CPU_COUNT 1024

struct cpu_info {
    // Cumulative time this processor has spent busy since boot, in
    // microseconds: everything but idle and waiting for I/O. It never goes
    // back: where the kernel's count does (a processor brought back online),
    // it goes on from where it stood.
    bigtime_t active_time;
};

struct system_info {
    // Processors are numbered as the kernel numbers them. One that is offline
    // keeps its index and its last busy time (zero if it never was online).
    int32 cpu_count;
    cpu_info cpu_infos[B_MAX_CPU_COUNT];
};

// Microseconds since boot. Never goes back.
bigtime_t system_time();

// Fills in the processor count and every processor's busy time. On failure
// the record still holds a processor count with zero busy times.
status_t get_system_info(system_info* info);

// Sleeps for the given number of microseconds of real time, whatever clock
// system_time reads.
status_t snooze(bigtime_t microseconds);

#endif // _OS_H
