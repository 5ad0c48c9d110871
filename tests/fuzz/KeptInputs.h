#ifndef TESTS_FUZZ_KEPT_INPUTS_H
#define TESTS_FUZZ_KEPT_INPUTS_H

// The inputs a fuzz target keeps in the tree (its corpus/ and findings/
// folders), for the tests that replay them in every build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The folder's files in name order, leaving out hidden ones such as .keep.
inline std::vector<std::filesystem::path> KeptInputs(const char* folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Expects check to find nothing wrong with each input of the folder.
template <typename Check>
void ReplayKeptInputs(const char* folder, Check check) {
    for (const std::filesystem::path& file : KeptInputs(folder)) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        EXPECT_EQ(check(bytes.data(), bytes.size()), "");
    }
}

#endif // TESTS_FUZZ_KEPT_INPUTS_H
