/*
 * Runs CheckQueryReply over the kept corpus and findings inputs, and fails when the corpus folder
 * yields no input.
 */
#include "KeptInputs.h"
#include "QueryCheck.h"

namespace {

TEST(QueryReplay, CorpusInputsAreReadSoundly) {
    ASSERT_FALSE(KeptInputs(QUERY_CORPUS).empty()) << "no corpus in " << QUERY_CORPUS;
    ReplayKeptInputs(QUERY_CORPUS, CheckQueryReply);
}

TEST(QueryReplay, FindingsAreReadSoundly) {
    ReplayKeptInputs(QUERY_FINDINGS, CheckQueryReply);
}

} // namespace
