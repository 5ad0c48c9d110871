/*
 * Runs CheckMetrics over the kept corpus and findings inputs, and fails when the corpus folder
 * yields no input.
 */
#include "KeptInputs.h"
#include "MetricsCheck.h"

namespace {

TEST(MetricsReplay, CorpusInputsAreReadSoundly) {
    ASSERT_FALSE(KeptInputs(METRICS_CORPUS).empty()) << "no corpus in " << METRICS_CORPUS;
    ReplayKeptInputs(METRICS_CORPUS, CheckMetrics);
}

TEST(MetricsReplay, FindingsAreReadSoundly) {
    ReplayKeptInputs(METRICS_FINDINGS, CheckMetrics);
}

} // namespace
