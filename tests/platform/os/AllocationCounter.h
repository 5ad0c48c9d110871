#ifndef SORVANE_TESTS_ALLOCATION_COUNTER_H
#define SORVANE_TESTS_ALLOCATION_COUNTER_H

#include <cstddef>

// Every form of operator new in a test binary that links AllocationCounter.cpp
// goes through a counter, so a test can show that a call allocates nothing.
namespace AllocationCounter {

// Allocations made so far by any thread of the process.
size_t Count();

} // namespace AllocationCounter

#endif // SORVANE_TESTS_ALLOCATION_COUNTER_H
