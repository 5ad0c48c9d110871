#ifndef TESTS_PLATFORM_REMOTE_QUERY_FUZZ_QUERY_CHECK_H
#define TESTS_PLATFORM_REMOTE_QUERY_FUZZ_QUERY_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the bytes as a Prometheus server's reply to a host's query and checks
// that the outcome is sound: a refusal keeps nothing and says why without a
// control byte, an answer has processors and a sample time and keeps within
// every bound. Empty when sound, else what is wrong.
std::string CheckQueryReply(const uint8_t* data, size_t size);

#endif // TESTS_PLATFORM_REMOTE_QUERY_FUZZ_QUERY_CHECK_H
