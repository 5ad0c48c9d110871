#include "IconPictures.h"
#include "PngReader.h"

#include <AppFileInfo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// PNG bytes unchanged.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AppattrTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/appattr-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fDir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(fDir, ignored);
    }

    // Runs the tool with arguments the test writes itself (no quoting needed).
    Result Run(const std::string& arguments) {
        fs::path out = fDir / "stdout", err = fDir / "stderr";
        // Standard input comes from /dev/null, so the tool cannot wait for a terminal. Each run
        // overwrites the two output files, which is why their text is copied into the Result.
        std::string command = std::string(APPATTR) + " " + arguments + " >" + out.string() + " 2>" +
                              err.string() + " </dev/null";
        int status = std::system(command.c_str());
        Result result;
        // system returns a wait status, not the exit code. A tool the shell cannot find gives 127,
        // which no test expects.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadText(out);
        result.err = ReadText(err);
        return result;
    }

    fs::path fDir;
};

TEST_F(AppattrTest, PrintsTheApplicationsAttributes) {
    Result result = Run(APP_SAMPLE);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "signature: application/x-vnd.dravik-sorvane\n"
                          "flags: 0x0 (single launch)\n"
                          "version: 2.1.2 final 0\n"
                          "short version: 2.1.2 by the Sorvane developers\n"
                          "long version: 2.1.2 by the Sorvane developers\n"
                          "supported types: (none)\n"
                          "file type: application/x-vnd.Be-elfexecutable\n"
                          "icons: 32x32 16x16\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(AppattrTest, TheSignatureIsTheApplicationSignatureInLowerCase) {
    std::string signature = "application/x-vnd.Dravik-Sorvane";
    for (char& c : signature)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    BAppFileInfo info(APP_SAMPLE);
    char stored[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(info.GetSignature(stored), B_OK);
    EXPECT_EQ(stored, signature);
}

TEST_F(AppattrTest, BadArgumentsGiveTheUsageAndStatusTwo) {
    const char* cases[] = {
        "",
        "--icon",
        "--icon 16 out.png",
        "--icon 24 out.png " APP_SAMPLE,         // no stored icon divides it
        "--icon 0 out.png " APP_SAMPLE,          // a multiple of 16, but no picture
        "--icon 272 out.png " APP_SAMPLE,        // beyond the largest size
        "--icon 4294967312 out.png " APP_SAMPLE, // wraps to 16 in 32 bits
        "--icon 016 out.png " APP_SAMPLE,        // a leading zero is not a size
        "--icon -16 out.png " APP_SAMPLE,
        "--icon 16x out.png " APP_SAMPLE,
        "--icon x out.png " APP_SAMPLE,
        "--svg",
        "--svg out.svg",
        "--svg out.svg " APP_SAMPLE " " APP_SAMPLE,
        "--size 16 out.png " APP_SAMPLE,
        "-v " APP_SAMPLE,
        "--help " APP_SAMPLE, // --help takes nothing after it
        APP_SAMPLE " " APP_SAMPLE,
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(testing::Message() << "appattr " << arguments);
        Result result = Run(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("usage: appattr", 0), 0u) << result.err;
    }
}

TEST_F(AppattrTest, UnreadableFilesGiveAMessageAndStatusOne) {
    fs::path text = fDir / "notes.txt";
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the tool runs.
    std::ofstream(text) << "not a program\n";
    struct Case {
        // The message is the beginning of what stderr must hold. Where it ends after the path, the
        // reason that follows is not compared.
        std::string arguments, message;
    } cases[] = {
        {"/nonexistent/program", "appattr: /nonexistent/program: "},
        {text.string(), "appattr: " + text.string() + ": not an ELF executable\n"},
        {PLAIN_PROGRAM,
         std::string("appattr: ") + PLAIN_PROGRAM + ": no application attributes stored\n"},
        {"--icon 16 " + (fDir / "icon.png").string() + " " + PLAIN_PROGRAM,
         std::string("appattr: ") + PLAIN_PROGRAM + ": no application attributes stored\n"},
        {"--svg " + (fDir / "icon.svg").string() + " " + PLAIN_PROGRAM,
         std::string("appattr: ") + PLAIN_PROGRAM + ": no application attributes stored\n"},
        {"--icon 16 /nonexistent/icon.png " APP_SAMPLE, "appattr: /nonexistent/icon.png: "},
        {"--svg /nonexistent/icon.svg " APP_SAMPLE, "appattr: /nonexistent/icon.svg: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "appattr " << c.arguments);
        Result result = Run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    }
    // The runs on PLAIN_PROGRAM named these two files as their output; a run that finds no
    // attributes must not leave even an empty file.
    EXPECT_FALSE(fs::exists(fDir / "icon.png"));
    EXPECT_FALSE(fs::exists(fDir / "icon.svg"));
}

// The stored icons as they are, and the larger sizes as exact blocks of the
// one that divides them.
TEST_F(AppattrTest, WritesEachIconSizeAsAValidPngOfItsPixels) {
    BAppFileInfo info(APP_SAMPLE);
    ASSERT_EQ(info.InitCheck(), B_OK);
    // 16 and 32 are the stored sizes. 48 is divisible by 16 but not by 32, so each pixel of the
    // small icon becomes a 3 by 3 block.
    for (uint32 size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        SCOPED_TRACE(testing::Message() << "icon of " << size << " pixels");
        fs::path png = fDir / ("icon" + std::to_string(size) + ".png");
        Result result =
            Run("--icon " + std::to_string(size) + " " + png.string() + " " + APP_SAMPLE);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");

        std::string bytes = ReadText(png);
        DecodedPng image;
        std::string error;
        ASSERT_TRUE(DecodeStoredPng({bytes.begin(), bytes.end()}, &image, &error)) << error;
        EXPECT_EQ(image.width, size);
        EXPECT_EQ(image.height, size);
        // A stored size must come out byte for byte, at four bytes a pixel: 16 * 16 * 4 = 1024.
        // This checks the tool without help from BlockScaledIcon.
        if (size <= B_LARGE_ICON) {
            std::vector<uint8> stored(size_t(size) * size * 4);
            ASSERT_EQ(info.GetIcon(stored.data(), stored.size(), icon_size(size)), B_OK);
            EXPECT_EQ(image.rgba, stored);
        }
        EXPECT_EQ(image.rgba, BlockScaledIcon(info, size));

        // A second, independent decoder where the machine has one.
        if (std::system("command -v identify >/dev/null 2>&1") == 0) {
            fs::path described = fDir / "identify";
            // The format prints no line end, so the text must equal, for example, PNG 48x48
            // exactly; 2>&1 lets a decoder warning spoil the match.
            std::string command =
                "identify -format '%m %wx%h' " + png.string() + " >" + described.string() + " 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0);
            EXPECT_EQ(ReadText(described),
                      "PNG " + std::to_string(size) + "x" + std::to_string(size));
        }
    }
}

TEST_F(AppattrTest, TheScalableIconPaintsTheLargeIconPixelForPixel) {
    BAppFileInfo info(APP_SAMPLE);
    ASSERT_EQ(info.InitCheck(), B_OK);
    fs::path svg = fDir / "icon.svg";
    Result result = Run("--svg " + svg.string() + " " + APP_SAMPLE);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");

    // The size belongs to stored alone; painted starts empty and PaintSvgRectangles fills it.
    // Comparing the vectors compares their lengths as well.
    std::vector<uint8> painted, stored(B_LARGE_ICON * B_LARGE_ICON * 4);
    std::string error;
    ASSERT_TRUE(PaintSvgRectangles(ReadText(svg), B_LARGE_ICON, &painted, &error)) << error;
    ASSERT_EQ(info.GetIcon(stored.data(), stored.size(), B_LARGE_ICON), B_OK);
    EXPECT_EQ(painted, stored);
}

// Both icons show the load bar: its grey frame, green lit segments and the
// red marker, on a transparent ground.
TEST_F(AppattrTest, TheIconsShowTheLoadBarsColours) {
    BAppFileInfo info(APP_SAMPLE);
    for (icon_size size : {B_MINI_ICON, B_LARGE_ICON}) {
        SCOPED_TRACE(testing::Message() << "icon of " << size << " pixels");
        std::vector<uint8> rgba(size_t(size) * size * 4);
        ASSERT_EQ(info.GetIcon(rgba.data(), rgba.size(), size), B_OK);
        // A set of the distinct pixels answers whether a colour occurs anywhere. Alpha is part of
        // it, so a half-transparent red does not count as the marker.
        std::set<std::array<uint8, 4>> colours;
        for (size_t i = 0; i < rgba.size(); i += 4)
            colours.insert({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        EXPECT_TRUE(colours.count({120, 120, 120, 255})) << "no frame grey";
        EXPECT_TRUE(colours.count({0, 200, 0, 255})) << "no green segment";
        EXPECT_TRUE(colours.count({255, 0, 0, 255})) << "no red marker";
        EXPECT_EQ(rgba[3], 0) << "the corner is not transparent";
    }
}

} // namespace
