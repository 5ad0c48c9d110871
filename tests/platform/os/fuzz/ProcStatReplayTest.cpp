#include "KeptInputs.h"
#include "ProcStatCheck.h"

namespace {

TEST(ProcStatReplay, CorpusInputsAreHandledSoundly) {
    ASSERT_FALSE(KeptInputs(PROC_STAT_CORPUS).empty()) << "no corpus in " << PROC_STAT_CORPUS;
    ReplayKeptInputs(PROC_STAT_CORPUS, CheckProcStat);
}

TEST(ProcStatReplay, FindingsAreHandledSoundly) {
    ReplayKeptInputs(PROC_STAT_FINDINGS, CheckProcStat);
}

} // namespace
