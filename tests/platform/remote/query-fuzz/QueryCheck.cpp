/*
 * Parses the bytes as a query reply and turns the outcome into a text, empty when it is sound.
 */
#include "QueryCheck.h"

#include "MetricsCheck.h"

#include <OS.h>

#include "remote/QueryReply.h"

#include <cmath>
#include <string_view>

std::string CheckQueryReply(const uint8_t* data, size_t size) {
    BPrivate::QueryReply reply;
    // A marker: a refusal must leave the 7 in place, which shows that nothing was written to the
    // reply.
    reply.evaluated = 7;
    std::string problem;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (BPrivate::ParseQueryReply(text, &reply, &problem) != B_OK) {
        if (problem.empty())
            return "a refusal that says no reason";
        for (char c : problem) {
            // Without the cast, a byte such as 0xc2 would be negative where char is signed and
            // pass for a control byte.
            if (static_cast<unsigned char>(c) < 0x20)
                return "a refusal whose reason holds a control byte";
        }
        if (!MetricsEmpty(reply.metrics) || reply.evaluated != 7)
            return "a refusal that keeps series";
        return std::string();
    }
    if (reply.metrics.busySeconds.empty() || !std::isfinite(reply.sampled))
        return "an answer without processors or a sample time";
    return CheckMetricsBounds(reply.metrics);
}
