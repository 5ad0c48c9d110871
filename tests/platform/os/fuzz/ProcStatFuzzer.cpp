// Feeds arbitrary bytes to the /proc/stat parser and the processor range
// list parser. Any crash, sanitizer report or unsound outcome is a finding;
// keep each one in findings/ so that the replay test runs it in every build.
#include "ProcStatCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = CheckProcStat(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "unsound processor data: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
