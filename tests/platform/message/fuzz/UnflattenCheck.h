#ifndef SORVANE_TESTS_UNFLATTEN_CHECK_H
#define SORVANE_TESTS_UNFLATTEN_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

// Unflattens bytes into a message that already holds a field, and checks that
// the outcome is sound: a refusal leaves the message as it was; an acceptance
// gives back exactly the bytes it read when flattened again, and every value
// in it (nested messages, to the bottom) can be found. Returns what went
// wrong, or an empty string.
std::string CheckUnflatten(const uint8_t* data, size_t size);

#endif // SORVANE_TESTS_UNFLATTEN_CHECK_H
