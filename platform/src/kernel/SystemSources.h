#ifndef _PRIVATE_KERNEL_SYSTEM_SOURCES_H
#define _PRIVATE_KERNEL_SYSTEM_SOURCES_H

#include <OS.h>

// What system_time and get_system_info report can come from a source other
// than the kernel, for a process that drives the platform with a clock and
// processor data of its own. No source is in place unless one is installed.
namespace BPrivate {

// True, with the time in *now, while the source has a clock in place; false
// sends system_time to the kernel's clock.
typedef bool (*ClockSource)(bigtime_t* now);
// True, with the record filled and *status set, while the source has
// processor data in place; false sends get_system_info to the kernel's.
typedef bool (*CpuSource)(system_info* info, status_t* status);

// Either may be NULL. Safe from any thread.
void SetSystemSources(ClockSource clock, CpuSource cpu);

} // namespace BPrivate

#endif // _PRIVATE_KERNEL_SYSTEM_SOURCES_H
