/*
 * Runs one real install of the build tree into a temporary prefix and compares the files that land
 * there with what the program itself holds. The suite set-up makes the folder and fills the
 * prefix, and the tests then only read that prefix, so they can run in any order. Logs of the
 * commands go beside the prefix, not into it, and are quoted when a check fails.
 */
#include "IconPictures.h"
#include "PngReader.h"

#include <AppFileInfo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a command the test writes itself (no quoting needed); its exit status,
// with its output in `output`.
int RunCommand(const std::string& command, const fs::path& output) {
    // The file redirect comes first, so that 2>&1 sends errors to the same file.
    const int status = std::system((command + " >" + output.string() + " 2>&1").c_str());
    // The result is a wait status, not an exit code: on Linux an exit with 1 arrives as 256. A
    // command ended by a signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One install for all the tests, removed after the last.
class InstalledTreeTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // An array, not a pointer to a literal, because mkdtemp writes the final name over the
        // X's.
        char pattern[] = "/tmp/sorvane-install-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        sDir = pattern;
        sPrefix = sDir / "prefix";
        const int status = RunCommand(std::string(CMAKE_COMMAND) +
                                          " --install " BUILD_TREE " --prefix " + sPrefix.string(),
                                      sDir / "install.log");
        ASSERT_EQ(status, 0) << ReadText(sDir / "install.log");
    }
    static void TearDownTestSuite() {
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not fail the run.
        std::error_code ignored;
        fs::remove_all(sDir, ignored);
    }

    static inline fs::path sDir, sPrefix;
};

// Every hicolor size a launcher or dock asks for, each the program's own icon
// at that size, so none has to be scaled up.
TEST_F(InstalledTreeTest, EveryIconSizeIsTheProgramsIconAtThatSize) {
    BAppFileInfo info((sPrefix / "bin/sorvane").c_str());
    ASSERT_EQ(info.InitCheck(), B_OK);
    for (uint32 size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        SCOPED_TRACE(testing::Message() << "icon of " << size << " pixels");
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path png = sPrefix / "share/icons/hicolor" / folder / "apps/sorvane.png";
        const std::string bytes = ReadText(png);
        DecodedPng image;
        std::string error;
        ASSERT_TRUE(DecodeStoredPng({bytes.begin(), bytes.end()}, &image, &error))
            << png << ": " << error;
        EXPECT_EQ(image.width, size);
        EXPECT_EQ(image.height, size);
        // Compared byte for byte, so a single differing pixel or alpha value fails.
        EXPECT_EQ(image.rgba, BlockScaledIcon(info, size));
    }

    const fs::path svg = sPrefix / "share/icons/hicolor/scalable/apps/sorvane.svg";
    std::vector<uint8> painted, stored(B_LARGE_ICON * B_LARGE_ICON * 4);
    std::string error;
    ASSERT_TRUE(PaintSvgRectangles(ReadText(svg), B_LARGE_ICON, &painted, &error))
        << svg << ": " << error;
    ASSERT_EQ(info.GetIcon(stored.data(), stored.size(), B_LARGE_ICON), B_OK);
    EXPECT_EQ(painted, stored);
}

TEST_F(InstalledTreeTest, TheDesktopEntryIsValidAndNamesTheProgram) {
    const fs::path entry = sPrefix / "share/applications/sorvane.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));
    EXPECT_EQ(RunCommand("desktop-file-validate " + entry.string(), sDir / "validate.log"), 0)
        << ReadText(sDir / "validate.log");
    // The validator can exit with 0 and still print hints, so its output must be empty too.
    EXPECT_EQ(ReadText(sDir / "validate.log"), "") << "hints or warnings";

    std::map<std::string, std::string> keys;
    std::istringstream lines(ReadText(entry));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        // Splits at the first equals sign: "Name=Sorvane" gives 4, so the key is "Name" and the
        // value "Sorvane". Later equals signs stay in the value, and a repeated key keeps its last
        // value.
        if (equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    EXPECT_EQ(keys["Name"], "Sorvane");
    EXPECT_EQ(keys["GenericName"], "Hardware Monitor");
    EXPECT_EQ(keys["Comment"], "Processor load, temperatures, fans and voltages at a glance");
    EXPECT_EQ(keys["Icon"], "sorvane");
    // The installed program by its absolute path: a launcher's PATH need not
    // hold the prefix's bin folder.
    EXPECT_EQ(keys["Exec"], (sPrefix / "bin/sorvane").string());
}

TEST_F(InstalledTreeTest, EveryProgramHasItsManualPage) {
    int programs = 0;
    for (const fs::directory_entry& program : fs::directory_iterator(sPrefix / "bin")) {
        const std::string name = program.path().filename().string();
        EXPECT_TRUE(fs::is_regular_file(sPrefix / "share/man/man1" / (name + ".1.gz"))) << name;
        programs++;
    }
    // Without the count an empty bin folder would pass the loop unchecked. Installing another
    // program means raising it.
    EXPECT_EQ(programs, 4);
}

} // namespace
