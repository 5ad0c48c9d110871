/*
 * Tests BAppFileInfo from the caller's side, against attributes that the test program itself
 * carries and that kTestAttributes describes. A load comes first, by path or from the running
 * program; InitCheck then repeats its status, and the getters fill buffers owned by the caller.
 * ExpectTestAttributes makes the full comparison, so both ways of loading are held to the same
 * values. The other tests cover loads that fail and getters called too early or with unusable
 * arguments.
 */
#include "TestAttributes.h"

#include <AppFileInfo.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

// A failed ASSERT leaves just this helper, not the test that called it, so calls placed after it
// in a test would still run.
void ExpectTestAttributes(const BAppFileInfo& info) {
    ASSERT_EQ(info.InitCheck(), B_OK);
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(info.GetSignature(text), B_OK);
    EXPECT_STREQ(text, kTestAttributes.signature);
    ASSERT_EQ(info.GetType(text), B_OK);
    EXPECT_STREQ(text, "application/x-vnd.Be-elfexecutable");

    // Starts at a value the program does not declare, so a getter that returns B_OK without
    // writing is noticed.
    uint32 flags = 99;
    ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
    EXPECT_EQ(flags, uint32(B_MULTIPLE_LAUNCH));

    version_info version;
    // The fill leaves no zero byte, so number fields and text terminators must come from the
    // getter.
    std::memset(&version, 0x55, sizeof(version));
    ASSERT_EQ(info.GetVersionInfo(&version), B_OK);
    EXPECT_EQ(version.major, 7u);
    EXPECT_EQ(version.middle, 300u);
    EXPECT_EQ(version.minor, 65536u);
    EXPECT_EQ(version.variety, uint32(B_APPV_BETA));
    EXPECT_EQ(version.internal, 42u);
    EXPECT_STREQ(version.short_info, kTestAttributes.version.short_info);
    EXPECT_STREQ(version.long_info, kTestAttributes.version.long_info);

    BMessage types;
    // The getter must empty the message before filling it; an entry from an earlier use would
    // otherwise mix with the result.
    types.AddString("stale", "left from before");
    ASSERT_EQ(info.GetSupportedTypes(&types), B_OK);
    EXPECT_FALSE(types.HasData("stale", B_ANY_TYPE));
    int32 count = 0;
    ASSERT_EQ(types.GetInfo("types", nullptr, &count), B_OK);
    ASSERT_EQ(count, 2);
    const char* type;
    ASSERT_EQ(types.FindString("types", 0, &type), B_OK);
    EXPECT_STREQ(type, "text/plain");
    ASSERT_EQ(types.FindString("types", 1, &type), B_OK);
    EXPECT_STREQ(type, "application/x-vnd.sorvane-test-document");

    struct IconCase {
        icon_size size;
        const app_icon_art& art;
    } cases[] = {{B_LARGE_ICON, kTestAttributes.largeIcon},
                 {B_MINI_ICON, kTestAttributes.smallIcon}};
    for (const IconCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "icon of " << c.size << " pixels");
        // Four bytes per pixel: 32 * 32 * 4 = 4096 for the large icon and 16 * 16 * 4 = 1024 for
        // the mini one.
        size_t bytes = size_t(c.size) * c.size * 4;
        // Canary bytes after the pixels show an overrun.
        std::vector<uint8> pixels(bytes + 8, 0xa5), expected(bytes + 8, 0xa5);
        ExpectedPixels(c.art, c.size, expected.data());
        ASSERT_EQ(info.GetIcon(pixels.data(), bytes, c.size), B_OK);
        // Compares the 8 canary bytes too, which both vectors hold as 0xa5.
        EXPECT_EQ(pixels, expected);
    }
}

TEST(AppFileInfo, ReadsTheRunningProgramsOwnAttributes) {
    BAppFileInfo info;
    EXPECT_EQ(info.SetToRunningApp(), B_OK);
    ExpectTestAttributes(info);
}

TEST(AppFileInfo, ReadsAnExecutableByPathAndCanBeSetAgain) {
    BAppFileInfo info(PLAIN_PROGRAM);
    // The failed load in the constructor must not stop the same object from being loaded again
    // below.
    EXPECT_EQ(info.InitCheck(), B_NAME_NOT_FOUND);
    char path[4096];
    // readlink writes no terminator, so one byte is held back for the NUL added below.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    ASSERT_GT(length, 0);
    path[length] = '\0';
    EXPECT_EQ(info.SetTo(path), B_OK);
    ExpectTestAttributes(info);
}

TEST(AppFileInfo, FilesWithoutAttributesGiveTheReason) {
    std::filesystem::path dir = testing::TempDir();
    std::string text = (dir / "appinfo-text-file").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is read.
    std::ofstream(text) << "#!/bin/sh\necho not an image\n";
    std::string empty = (dir / "appinfo-empty-file").string();
    // Creates a file of zero length. With parentheses instead of braces this would declare a
    // variable called empty.
    std::ofstream{empty};
    struct Case {
        const char* name;
        const char* path;
        status_t status;
    } cases[] = {
        {"missing file", "/nonexistent/appinfo-none", B_ENTRY_NOT_FOUND},
        {"text file", text.c_str(), B_BAD_TYPE},
        {"empty file", empty.c_str(), B_BAD_TYPE},
        {"directory", "/", B_BAD_TYPE},
        {"executable without attributes", PLAIN_PROGRAM, B_NAME_NOT_FOUND},
        {"no path", nullptr, B_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BAppFileInfo info;
        EXPECT_EQ(info.SetTo(c.path), c.status);
        EXPECT_EQ(info.InitCheck(), c.status);
        char signature[B_MIME_TYPE_LENGTH];
        // After a failed load the getters answer B_NO_INIT; the reason itself stays with SetTo and
        // InitCheck.
        EXPECT_EQ(info.GetSignature(signature), B_NO_INIT);
    }
    std::remove(text.c_str());
    std::remove(empty.c_str());
}

TEST(AppFileInfo, GettersRefuseBeforeSetToAndBadBuffers) {
    BAppFileInfo unset;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    uint32 flags;
    EXPECT_EQ(unset.GetAppFlags(&flags), B_NO_INIT);
    BMessage types;
    EXPECT_EQ(unset.GetSupportedTypes(&types), B_NO_INIT);

    BAppFileInfo info;
    ASSERT_EQ(info.SetToRunningApp(), B_OK);
    std::vector<uint8> pixels(32 * 32 * 4);
    // One byte short of the 4096 needed.
    EXPECT_EQ(info.GetIcon(pixels.data(), 32 * 32 * 4 - 1, B_LARGE_ICON), B_BAD_VALUE);
    // The buffer would hold 24 * 24 * 4 = 2304 bytes, so it is the size itself that is refused.
    EXPECT_EQ(info.GetIcon(pixels.data(), pixels.size(), icon_size(24)), B_BAD_VALUE);
    EXPECT_EQ(info.GetIcon(nullptr, pixels.size(), B_MINI_ICON), B_BAD_VALUE);
    // Exactly 1024 bytes is enough for the mini icon: the limit is inclusive.
    EXPECT_EQ(info.GetIcon(pixels.data(), 16 * 16 * 4, B_MINI_ICON), B_OK);
    EXPECT_EQ(info.GetAppFlags(nullptr), B_BAD_VALUE);
    EXPECT_EQ(info.GetVersionInfo(nullptr), B_BAD_VALUE);
}

} // namespace
