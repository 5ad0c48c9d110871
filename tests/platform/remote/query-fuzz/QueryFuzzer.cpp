// Feeds arbitrary bytes to the query reply parser as a Prometheus server's
// answer. Any crash, sanitizer report, oversized allocation or unsound
// outcome is a finding; keep each one in findings/ so that the replay
// test runs it in every build.
#include "QueryCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = CheckQueryReply(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "unsound query reply parse: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
