// The folder the user's locks and sockets live in: refused unless only this
// user controls it, and, without a runtime folder, made where TMPDIR says.

#include "storage/PrivateDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using BPrivate::OpenPrivateDirectory;
using BPrivate::OpenUserTemporaryDirectory;

namespace {

constexpr uid_t kOtherUser = 65534;

// True when fd is open on the very folder path names.
bool SameFolder(int fd, const fs::path& path) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int CountOpenFds() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        count++;
    }
    return count;
}

class PrivateDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sorvane-private-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        if (const char* temporary = getenv("TMPDIR"))
            fSavedTemporary = temporary;
    }

    void TearDown() override {
        if (fSavedTemporary)
            setenv("TMPDIR", fSavedTemporary->c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }

    fs::path Folder(const char* name, mode_t mode) const {
        fs::path path = fRoot / name;
        fs::create_directory(path);
        chmod(path.c_str(), mode);
        return path;
    }

    fs::path fRoot;
    std::optional<std::string> fSavedTemporary;
};

TEST_F(PrivateDirectoryTest, OnlyAFolderThisUserAloneControlsIsOpened) {
    fs::path own = Folder("own", 0700);
    fs::path readable = Folder("readable", 0755);
    fs::path file = fRoot / "file";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    fs::path link = fRoot / "link";
    fs::create_directory_symlink(own, link);
    // As root, hand a folder to another user; otherwise "/" is one.
    fs::path foreign = "/";
    if (geteuid() == 0) {
        foreign = Folder("foreign", 0700);
        ASSERT_EQ(chown(foreign.c_str(), kOtherUser, kOtherUser), 0);
    }

    struct Case {
        const char* name;
        std::string path;
        status_t status;
    };
    const Case cases[] = {
        {"the user's own folder", own, B_OK},
        {"a folder others may only read", readable, B_OK},
        {"a folder the group may write to", Folder("group", 0770), B_PERMISSION_DENIED},
        {"a folder anyone may write to", Folder("open", 0777), B_PERMISSION_DENIED},
        {"a folder of another user", foreign, B_PERMISSION_DENIED},
        {"a link to the user's own folder", link, B_NOT_A_DIRECTORY},
        {"a file", file, B_NOT_A_DIRECTORY},
        {"a missing folder", fRoot / "missing", B_ENTRY_NOT_FOUND},
        {"a relative path to the user's own folder", fs::relative(own), B_BAD_VALUE},
        {"an empty path", "", B_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before = CountOpenFds();
        int fd = -1;
        EXPECT_EQ(OpenPrivateDirectory(c.path.c_str(), &fd), c.status);
        if (c.status == B_OK) {
            EXPECT_TRUE(SameFolder(fd, c.path));
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a launched program inherits it";
            close(fd);
        } else {
            EXPECT_EQ(fd, -1);
        }
        EXPECT_EQ(CountOpenFds(), before) << "a descriptor is left open";
    }
}

TEST_F(PrivateDirectoryTest, TheUsersFolderIsMadeInAnAbsoluteTmpdirElseInTmp) {
    const std::string name = "sorvane-" + std::to_string(geteuid());
    fs::path temporary = Folder("tmp", 0700);
    struct Case {
        const char* name;
        std::optional<std::string> tmpdir;
        fs::path folder;
    };
    const Case cases[] = {
        {"an absolute TMPDIR", temporary.string(), temporary / name},
        {"no TMPDIR", std::nullopt, fs::path("/tmp") / name},
        {"an empty TMPDIR", "", fs::path("/tmp") / name},
        {"a relative TMPDIR", fs::relative(temporary).string(), fs::path("/tmp") / name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::string path;
        int fd = -1;
        ASSERT_EQ(OpenUserTemporaryDirectory(&path, &fd), B_OK);
        EXPECT_EQ(path, c.folder.string());
        EXPECT_TRUE(SameFolder(fd, c.folder));
        close(fd);
        struct stat info;
        ASSERT_EQ(lstat(c.folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 077, 0u);
    }
}

TEST_F(PrivateDirectoryTest, WhatOthersLeftAtTheUsersFolderNameIsRefusedAndLeftAlone) {
    const fs::path folder = fRoot / ("sorvane-" + std::to_string(geteuid()));
    fs::path elsewhere = Folder("elsewhere", 0700);
    struct Case {
        const char* name;
        void (*plant)(const fs::path& at, const fs::path& elsewhere);
        status_t status;
    };
    const Case cases[] = {
        {"a folder anyone may write to",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             chmod(at.c_str(), 0777);
         },
         B_PERMISSION_DENIED},
        {"a link to another folder",
         [](const fs::path& at, const fs::path& target) {
             fs::create_directory_symlink(target, at);
         },
         B_NOT_A_DIRECTORY},
        {"a file",
         [](const fs::path& at, const fs::path&) {
             close(open(at.c_str(), O_CREAT | O_WRONLY, 0600));
         },
         B_NOT_A_DIRECTORY},
    };
    setenv("TMPDIR", fRoot.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant(folder, elsewhere);
        struct stat planted;
        ASSERT_EQ(lstat(folder.c_str(), &planted), 0);
        std::string path;
        int fd = -1;
        EXPECT_EQ(OpenUserTemporaryDirectory(&path, &fd), c.status);
        EXPECT_EQ(fd, -1);
        struct stat after;
        ASSERT_EQ(lstat(folder.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, planted.st_mode) << "the planted entry was changed";
        EXPECT_TRUE(fs::is_empty(elsewhere));
        fs::remove(folder);
    }
}

} // namespace
