#ifndef TESTS_PLATFORM_REMOTE_FUZZ_METRICS_CHECK_H
#define TESTS_PLATFORM_REMOTE_FUZZ_METRICS_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the bytes as a host's metrics reply and checks that the outcome is
// sound: a refusal leaves nothing behind and says where, an answer keeps
// within every bound. Empty when sound, else what is wrong.
std::string CheckMetrics(const uint8_t* data, size_t size);

namespace BPrivate {
struct NodeMetrics;
}

// Whether what a reply's parse kept is empty, and whether it keeps within
// every bound (empty when it does, else what is wrong).
bool MetricsEmpty(const BPrivate::NodeMetrics& metrics);
std::string CheckMetricsBounds(const BPrivate::NodeMetrics& metrics);

#endif // TESTS_PLATFORM_REMOTE_FUZZ_METRICS_CHECK_H
