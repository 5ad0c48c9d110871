/*
 * Replays kept fuzzing inputs through CheckUnflatten; the corpus must hold at least one input, the
 * findings need not.
 */
#include "KeptInputs.h"
#include "UnflattenCheck.h"

namespace {

TEST(UnflattenReplay, CorpusInputsAreHandledSoundly) {
    ASSERT_FALSE(KeptInputs(UNFLATTEN_CORPUS).empty()) << "no corpus in " << UNFLATTEN_CORPUS;
    ReplayKeptInputs(UNFLATTEN_CORPUS, CheckUnflatten);
}

TEST(UnflattenReplay, FindingsAreHandledSoundly) {
    ReplayKeptInputs(UNFLATTEN_FINDINGS, CheckUnflatten);
}

} // namespace
