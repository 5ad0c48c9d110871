// Feeds arbitrary bytes to BMessage::Unflatten. Any crash, sanitizer report,
// oversized allocation or unsound outcome is a finding; keep each one in
// findings/ so that the replay test runs it in every build.
#include "UnflattenCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem = CheckUnflatten(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "unsound unflattening: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
