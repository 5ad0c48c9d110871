#include "MetricsCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::filesystem::path> KeptInputs(const char* folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const char* folder) {
    for (const std::filesystem::path& file : KeptInputs(folder)) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        EXPECT_EQ(CheckMetrics(bytes.data(), bytes.size()), "");
    }
}

TEST(MetricsReplay, CorpusInputsAreReadSoundly) {
    ASSERT_FALSE(KeptInputs(METRICS_CORPUS).empty()) << "no corpus in " << METRICS_CORPUS;
    Replay(METRICS_CORPUS);
}

TEST(MetricsReplay, FindingsAreReadSoundly) {
    Replay(METRICS_FINDINGS);
}

} // namespace
