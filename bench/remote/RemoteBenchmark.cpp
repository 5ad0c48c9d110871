// What the network thread pays for each answer of a host, beside the
// transfer itself: reading node_exporter's reply for a 15-processor desktop
// (its cpu and hwmon collectors, as the monitor asks for them, captured from a
// real node_exporter 1.5 over a fake machine), once a second per host.

#include "remote/NodeMetrics.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Reply() {
    std::ifstream file(NODE_REPLY);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void BM_ParseNodeReply(benchmark::State& state) {
    const std::string reply = Reply();
    BPrivate::NodeMetrics metrics;
    std::string problem;
    for (auto _ : state) {
        if (BPrivate::ParseNodeMetrics(reply, &metrics, &problem) != B_OK) {
            state.SkipWithError(problem.c_str());
            return;
        }
        benchmark::DoNotOptimize(metrics);
    }
    if (metrics.busySeconds.size() != 15 || metrics.readings.empty())
        state.SkipWithError("the reply was not read whole");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_ParseNodeReply);

} // namespace

BENCHMARK_MAIN();
