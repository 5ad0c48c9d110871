#ifndef LM78_SIMULATED_SOURCE_H
#define LM78_SIMULATED_SOURCE_H

#include "ReportSource.h"

namespace BPrivate::Lm78 {

// A chip with plausible values that drift slowly with the monotonic clock:
// temperatures between 30 and 55 degrees, two fans between 2500 and 4000 rpm
// and no third fan, and the usual rails of a board of its time.
class SimulatedSource : public ReportSource {
public:
    ssize_t Report(char* buffer, size_t size) override;
    void Explain(std::string& text) override;
};

} // namespace BPrivate::Lm78

#endif // LM78_SIMULATED_SOURCE_H
