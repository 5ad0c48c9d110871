#ifndef _PRIVATE_KERNEL_TEST_SOURCES_H
#define _PRIVATE_KERNEL_TEST_SOURCES_H

#include <OS.h>

// The side of the test interface that system_time and get_system_info ask.
namespace BPrivate {

// True, with the time in *now, while a test clock is in place.
bool TestClockNow(bigtime_t* now);

// True, with the record filled and *status set, while a test source of
// processor data is in place.
bool TestCpuSample(system_info* info, status_t* status);

} // namespace BPrivate

#endif // _PRIVATE_KERNEL_TEST_SOURCES_H
