/*
 * Checks how a signature is turned into an add-on file and then into a loaded image. The first
 * tests write registry text into a temporary folder and look at the status and path that Find
 * gives back. The next asks the installed registry for the real test add-on. The last goes through
 * Load, and reads the process's mappings to see that a refused image leaves nothing behind and
 * that an accepted one goes away when unloaded.
 */
#include "image/AddOnRegistry.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using BPrivate::AddOnRegistry;

namespace {

// The installed registry must list this signature too, as a later test looks it up there.
constexpr const char* kSignature = "application/x-vnd.Sorvane-TestAddOn";

TEST(AddOnRegistry, LinesNameFilesInTheFolderAndNothingElse) {
    struct Case {
        const char* label;
        std::string text;
        const char* expectedFile; // null when the signature must not be found
    } cases[] = {
        {"a plain line", std::string(kSignature) + "\tlibview.so\n", "libview.so"},
        {"the last line without a line feed", std::string(kSignature) + "\tlibview.so",
         "libview.so"},
        {"after comments, blank lines and other signatures",
         "# installed images\n\napplication/x-vnd.Other\tlibother.so\n" + std::string(kSignature) +
             "\tlibview.so\n",
         "libview.so"},
        {"the first line for a signature wins",
         std::string(kSignature) + "\tlibfirst.so\n" + kSignature + "\tlibsecond.so\n",
         "libfirst.so"},
        {"a bad line does not hide a later good one",
         std::string(kSignature) + "\t../libescape.so\n" + kSignature + "\tlibview.so\n",
         "libview.so"},
        {"a path up and out", std::string(kSignature) + "\t../../libview.so\n", nullptr},
        {"an absolute path", std::string(kSignature) + "\t/usr/lib/libview.so\n", nullptr},
        {"a subfolder", std::string(kSignature) + "\tsub/libview.so\n", nullptr},
        {"the folder itself", std::string(kSignature) + "\t.\n", nullptr},
        {"the parent folder", std::string(kSignature) + "\t..\n", nullptr},
        {"no file name", std::string(kSignature) + "\t\n", nullptr},
        {"no tab", std::string(kSignature) + " libview.so\n", nullptr},
        {"a second tab", std::string(kSignature) + "\tlib\tview.so\n", nullptr},
        {"a signature that only starts the same", std::string(kSignature) + "X\tlibview.so\n",
         nullptr},
        {"a commented-out line", "#" + std::string(kSignature) + "\tlibview.so\n", nullptr},
        {"an empty registry", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, so no registry text carries over from the case before.
        TempRegistry folder;
        folder.Write(AddOnRegistry::kFileName, c.text);
        // A marker rather than an empty string, so that a refused lookup which still wrote to path
        // would show.
        std::string path = "untouched";
        status_t status = AddOnRegistry(folder.Folder()).Find(kSignature, &path);
        if (c.expectedFile != nullptr) {
            EXPECT_EQ(status, B_OK);
            // The result is the folder, a slash and the name from the line: "libview.so" in /tmp/x
            // gives "/tmp/x/libview.so". No such file exists here, so Find succeeds without one.
            EXPECT_EQ(path, folder.Folder() + "/" + c.expectedFile);
        } else {
            EXPECT_EQ(status, B_NAME_NOT_FOUND);
            EXPECT_EQ(path, "untouched");
        }
    }
}

TEST(AddOnRegistry, AMissingOrOversizedRegistryFindsNothing) {
    TempRegistry folder;
    std::string path;
    EXPECT_EQ(AddOnRegistry(folder.Folder()).Find(kSignature, &path), B_NAME_NOT_FOUND);
    EXPECT_EQ(AddOnRegistry("").Find(kSignature, &path), B_NAME_NOT_FOUND);
    // 102400 bytes. The good line comes first in the file, so B_BAD_DATA shows that the size
    // decides, not a failed search.
    std::string huge(100 * 1024, '#');
    folder.Write(AddOnRegistry::kFileName, std::string(kSignature) + "\tlibview.so\n" + huge);
    EXPECT_EQ(AddOnRegistry(folder.Folder()).Find(kSignature, &path), B_BAD_DATA);
    // The oversized file is still in place: a bad signature is reported ahead of bad data.
    EXPECT_EQ(AddOnRegistry(folder.Folder()).Find("", &path), B_BAD_VALUE);
    EXPECT_EQ(AddOnRegistry(folder.Folder()).Find(nullptr, &path), B_BAD_VALUE);
}

TEST(AddOnRegistry, InstalledRegistrySitsNextToThePlatformLibrary) {
    AddOnRegistry installed = AddOnRegistry::Installed();
    std::filesystem::path library(PLATFORM_LIBRARY);
    EXPECT_EQ(std::filesystem::weakly_canonical(installed.Folder()),
              std::filesystem::weakly_canonical(library.parent_path() / "add-ons"));
    std::string path;
    // Stops here on failure, since canonical() below throws for a path that does not exist.
    ASSERT_EQ(installed.Find(kSignature, &path), B_OK);
    EXPECT_EQ(std::filesystem::path(path).filename(), TEST_ADD_ON_NAME);
    EXPECT_EQ(std::filesystem::canonical(path), std::filesystem::canonical(TEST_ADD_ON));
}

TEST(AddOnRegistry, LoadedImageMustCarryTheSignatureItIsRegisteredFor) {
    TempRegistry folder;
    // Links suffice because IsMapped compares device and inode, so the original path finds an
    // image loaded through its link.
    folder.Link(TEST_ADD_ON, "libgood.so");
    folder.Link(TEST_WRONG_SIGNATURE, "libwrong.so");
    folder.Link(TEST_UNSIGNED, "libunsigned.so");
    folder.Write("libtext.so", "not an image\n");
    // libwrong.so is listed twice: under an unrelated signature, and under one that continues its
    // own "application/x-vnd.Sorvane-SomeoneElse", which a prefix comparison would accept.
    // libmissing.so is listed but not created.
    folder.Write(AddOnRegistry::kFileName,
                 "application/x-vnd.Sorvane-TestAddOn\tlibgood.so\n"
                 "application/x-vnd.Sorvane-Wrong\tlibwrong.so\n"
                 "application/x-vnd.Sorvane-SomeoneElse-Longer\tlibwrong.so\n"
                 "application/x-vnd.Sorvane-Unsigned\tlibunsigned.so\n"
                 "application/x-vnd.Sorvane-Text\tlibtext.so\n"
                 "application/x-vnd.Sorvane-Missing\tlibmissing.so\n");
    AddOnRegistry registry(folder.Folder());

    struct Case {
        const char* label;
        const char* signature;
        status_t expected;
        // The file that must not stay mapped after the refusal; null where there is no image to
        // look for.
        const char* image;
    } refusals[] = {
        {"an image that names another signature", "application/x-vnd.Sorvane-Wrong",
         B_MISMATCHED_VALUES, TEST_WRONG_SIGNATURE},
        {"an image whose signature only starts the one registered",
         "application/x-vnd.Sorvane-SomeoneElse-Longer", B_MISMATCHED_VALUES, TEST_WRONG_SIGNATURE},
        // Its dependency, the test add-on, carries a signature; that one
        // does not count for the image.
        {"an image with no signature of its own", "application/x-vnd.Sorvane-Unsigned",
         B_MISMATCHED_VALUES, TEST_UNSIGNED},
        {"a file that is no image", "application/x-vnd.Sorvane-Text", B_BAD_DATA, nullptr},
        {"a registered file that is missing", "application/x-vnd.Sorvane-Missing",
         B_ENTRY_NOT_FOUND, nullptr},
        {"a signature that is not registered", "application/x-vnd.Sorvane-Nobody", B_NAME_NOT_FOUND,
         nullptr},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(registry.Load(c.signature), c.expected);
        if (c.image != nullptr) {
            EXPECT_FALSE(IsMapped(c.image));
        }
        // Checked after every refusal because the unsigned image pulls the test add-on in as a
        // dependency, which has to go with it. It also makes sure that the successful load below
        // starts with the add-on unmapped.
        EXPECT_FALSE(IsMapped(TEST_ADD_ON));
    }

    // Load returns an image id or an error in one value; a positive one is an image, which the
    // test must unload itself.
    image_id image = registry.Load("application/x-vnd.Sorvane-TestAddOn");
    ASSERT_GT(image, 0);
    EXPECT_TRUE(IsMapped(TEST_ADD_ON));
    EXPECT_EQ(unload_add_on(image), B_OK);
    EXPECT_FALSE(IsMapped(TEST_ADD_ON));
}

} // namespace
