// The folder the user's locks and sockets live in: refused unless only this
// user controls it, and, without a fit runtime folder, made where TMPDIR says
// or, when another user took that name, in the home directory.

#include "storage/PrivateDirectory.h"

#include <testing/Isolation.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using BPrivate::OpenPrivateDirectory;
using BPrivate::OpenRuntimeDirectory;
using BPrivate::OpenUserTemporaryDirectory;
using BPrivate::Testing::ChildResult;
using BPrivate::Testing::RunInChild;

namespace {

// The owner given to folders that must count as another user's. Handing a folder over takes root,
// so the tests use it only when the effective user id is 0.
constexpr uid_t kOtherUser = 65534;
// A user id no password database lists.
constexpr uid_t kUnlistedUser = 54321;

// True when fd is open on the very folder path names.
bool SameFolder(int fd, const fs::path& path) {
    // Device and inode number together identify a folder however its path is spelled. stat follows
    // links, so a link at path compares as its target; callers that must rule out a link use lstat
    // as well.
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int CountOpenFds() {
    int count = 0;
    // The iteration holds a descriptor on /proc/self/fd itself, and that one is counted too. It is
    // in both counts of a comparison and cancels out, so use the result only to compare.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        count++;
    }
    return count;
}

// Becomes, in a private user and mount namespace, the same user as before
// with an empty tmpfs over the home directory the password database names, so
// that a test may make folders there.
std::string EnterEmptyHome(const std::string& home) {
    // The namespace has to be entered first, so that the tmpfs covers the home directory for this
    // process alone and not for the whole system.
    if (std::string refused = BPrivate::Testing::EnterPrivateMounts(); !refused.empty())
        return refused;
    return BPrivate::Testing::MountEmptyFolder(home);
}

// Gives each test a scratch folder of its own and puts back the environment variables that decide
// which folder is chosen, so that no test depends on what an earlier one set.
class PrivateDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/sorvane-private-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        // A variable that is not set gets no entry, which keeps it apart from one that is set but
        // empty.
        for (const char* name : kSavedVariables) {
            if (const char* value = getenv(name))
                fSaved.emplace_back(name, value);
        }
    }

    void TearDown() override {
        // Unset everything first, then set what was saved: a variable that was absent before the
        // test is absent again, and an empty one is empty again.
        for (const char* name : kSavedVariables)
            unsetenv(name);
        for (const auto& [name, value] : fSaved)
            setenv(name.c_str(), value.c_str(), 1);
        // With an error code, remove_all reports a failure instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }

    fs::path Folder(const char* name, mode_t mode) const {
        fs::path path = fRoot / name;
        fs::create_directory(path);
        // The umask cuts the mode create_directory gives: under 022, a folder meant to be 0777
        // would come out as 0755 and the cases about writable folders would test nothing. chmod
        // sets the exact bits.
        chmod(path.c_str(), mode);
        return path;
    }

    // List each variable a test sets or unsets in this process here, or its value leaks into the
    // tests that follow.
    static constexpr const char* kSavedVariables[] = {"TMPDIR", "XDG_RUNTIME_DIR", "HOME"};

    fs::path fRoot;
    std::vector<std::pair<std::string, std::string>> fSaved;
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
    // Neighbouring cases differ in one property. Mode 0755 passes and 0770 does not, so write
    // permission decides and not read permission; the link and the relative path both lead to the
    // fit folder, so only the way it is named can be the reason for their refusal.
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
        {
            // The descriptor lives in an inner block so that it is gone before the second count. A
            // higher count after that means the call left another one open, on the refusing paths
            // too.
            BPrivate::FileDescriptor fd;
            EXPECT_EQ(OpenPrivateDirectory(c.path.c_str(), &fd), c.status);
            if (c.status == B_OK) {
                EXPECT_TRUE(SameFolder(fd.Get(), c.path));
                EXPECT_NE(fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC, 0)
                    << "a launched program inherits it";
            } else {
                EXPECT_FALSE(fd.IsValid());
            }
        }
        EXPECT_EQ(CountOpenFds(), before) << "a descriptor is left open";
    }
}

// The fallback cases work on the real /tmp/sorvane-<uid>, outside fRoot, so they pass only where
// that name is free or already a fit folder of this user's.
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
        BPrivate::FileDescriptor fd;
        ASSERT_EQ(OpenUserTemporaryDirectory(&path, &fd), B_OK);
        EXPECT_EQ(path, c.folder.string());
        EXPECT_TRUE(SameFolder(fd.Get(), c.folder));
        struct stat info;
        // lstat does not follow a link, so a link to a folder would fail the S_ISDIR check here,
        // though SameFolder would accept it.
        ASSERT_EQ(lstat(c.folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // 077 selects the bits of group and others: 0700 & 077 is 0, while 0750 would leave 050
        // and fail.
        EXPECT_EQ(info.st_mode & 077, 0u);
    }
}

TEST_F(PrivateDirectoryTest, WhatOthersLeftAtTheUsersFolderNameIsRefusedAndLeftAlone) {
    // With TMPDIR set to fRoot below, this is the very name the call tries, so each case can put
    // something there beforehand.
    const fs::path folder = fRoot / ("sorvane-" + std::to_string(geteuid()));
    fs::path elsewhere = Folder("elsewhere", 0700);
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the link's target is
        // handed in as an argument.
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
        // lstat describes the entry itself. st_mode holds its type as well as its permissions, so
        // both a link replaced by a folder and a 0777 tightened to 0700 would show in the
        // comparison below.
        ASSERT_EQ(lstat(folder.c_str(), &planted), 0);
        std::string path;
        BPrivate::FileDescriptor fd;
        EXPECT_EQ(OpenUserTemporaryDirectory(&path, &fd), c.status);
        EXPECT_FALSE(fd.IsValid());
        struct stat after;
        ASSERT_EQ(lstat(folder.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, planted.st_mode) << "the planted entry was changed";
        // Matters for the link case: nothing may have been made in the target through the link.
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // The next case plants at the same name, so it must be free again. For a link, this
        // removes the link and not its target.
        fs::remove(folder);
    }
}

// An unfit XDG_RUNTIME_DIR is not an error: the call still returns B_OK, with the folder under
// TMPDIR. A fit one is used as it is, with no sorvane-<uid> folder inside it.
TEST_F(PrivateDirectoryTest, AnUnfitRuntimeFolderIsPassedOverForTheUsersOwn) {
    fs::path temporary = Folder("tmp", 0700);
    const fs::path own = temporary / ("sorvane-" + std::to_string(geteuid()));
    fs::path runtime = Folder("runtime", 0700);
    // As root, hand a folder to another user; otherwise "/" is one.
    fs::path foreign = "/";
    if (geteuid() == 0) {
        foreign = Folder("foreign", 0700);
        ASSERT_EQ(chown(foreign.c_str(), kOtherUser, kOtherUser), 0);
    }
    // A socket's whole path must fit its address.
    fs::path deep = fRoot / std::string(sizeof(sockaddr_un::sun_path) - 40, 'd');
    fs::create_directory(deep);
    // With mode 0700 and this user as owner, only the length is left as a reason to pass the
    // folder over.
    chmod(deep.c_str(), 0700);

    struct Case {
        const char* name;
        std::optional<std::string> runtime;
        fs::path folder;
    };
    const Case cases[] = {
        {"a fit runtime folder", runtime.string(), runtime},
        {"no runtime folder", std::nullopt, own},
        {"an empty runtime folder name", "", own},
        {"a relative runtime folder", fs::relative(runtime).string(), own},
        {"a runtime folder the group may write to", Folder("group", 0770).string(), own},
        {"a runtime folder of another user", foreign.string(), own},
        {"a missing runtime folder", (fRoot / "missing").string(), own},
        {"a runtime folder too deep for a socket", deep.string(), own},
    };
    // Keeps the fallback inside the scratch folder, away from the real /tmp/sorvane-<uid>.
    setenv("TMPDIR", temporary.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtime)
            setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        int before = CountOpenFds();
        std::string path;
        {
            BPrivate::FileDescriptor fd;
            ASSERT_EQ(OpenRuntimeDirectory(&path, &fd), B_OK);
            EXPECT_EQ(path, c.folder.string());
            EXPECT_TRUE(SameFolder(fd.Get(), c.folder));
        }
        EXPECT_EQ(CountOpenFds(), before) << "a descriptor is left open";
    }
}

// Another user may make /tmp/sorvane-<uid> before we do; the home directory
// then serves, taken from the password database since HOME may name anything.
TEST_F(PrivateDirectoryTest, WhereAnotherUserTookTheUsersFolderTheHomeDirectoryServes) {
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    // getpwuid returns storage that a later call may overwrite, so the path is copied at once.
    const std::string home = entry->pw_dir;
    char host[256] = "";
    // A name that is cut short may come without a closing zero. The buffer starts zeroed and its
    // last byte is never offered, so the text ends in any case.
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    const fs::path expected = fs::path(home) / (std::string(".sorvane-") + host);
    // Mode 0777 makes the folder unfit even when the test does not run as root and cannot change
    // its owner.
    const fs::path taken = Folder(("sorvane-" + std::to_string(geteuid())).c_str(), 0777);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(taken.c_str(), kOtherUser, kOtherUser), 0);
    }
    // A fit folder of the user's own, so that a choice based on HOME would succeed and leave a
    // trace here.
    const fs::path decoy = Folder("decoy-home", 0700);

    // The second function reports by returning a text, empty for success, which is checked below
    // as result.failure; it uses no gtest macros itself.
    const ChildResult result =
        RunInChild([&] { return EnterEmptyHome(home); },
                   [&] {
                       setenv("TMPDIR", fRoot.c_str(), 1);
                       setenv("HOME", decoy.c_str(), 1);
                       unsetenv("XDG_RUNTIME_DIR");
                       std::string path;
                       BPrivate::FileDescriptor fd;
                       struct stat info;
                       if (OpenRuntimeDirectory(&path, &fd) != B_OK)
                           return std::string("no folder");
                       if (path != expected.string())
                           return "the folder chosen is " + path;
                       // lstat fills info, so it has to stand before the mode check, which is
                       // reached only when lstat succeeded.
                       if (!SameFolder(fd.Get(), expected) || lstat(expected.c_str(), &info) != 0 ||
                           (info.st_mode & 077) != 0)
                           return std::string("the folder is not private");
                       if (!fs::is_empty(decoy))
                           return std::string("HOME was used");
                       return std::string();
                   });
    SKIP_WHERE_REFUSED(result);
    EXPECT_EQ(result.failure, "");
    struct stat after;
    ASSERT_EQ(lstat(taken.c_str(), &after), 0);
    // 07777 takes in the set-id and sticky bits, so a change to any permission bit shows.
    EXPECT_EQ(after.st_mode & 07777, 0777u) << "the other user's folder was changed";
}

// An account with no password database entry has no home but $HOME: when
// another user took the user's folder, ".sorvane-<host>" there serves, but
// only in a home of the user's own.
TEST_F(PrivateDirectoryTest, WithoutAPasswordEntryTheUsersOwnHomeServes) {
    char host[256] = "";
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    const fs::path own = Folder("own-home", 0700);
    fs::path foreign = "/";
    if (geteuid() == 0) {
        // Mode 0755 would do in a folder of the user's own, so only the owner can rule this one
        // out.
        foreign = Folder("foreign-home", 0755);
        ASSERT_EQ(chown(foreign.c_str(), kOtherUser, kOtherUser), 0);
    }
    // The child runs as kUnlistedUser, so the name to occupy is sorvane-54321 and not one built
    // from this process's user id.
    const fs::path taken = Folder(("sorvane-" + std::to_string(kUnlistedUser)).c_str(), 0777);
    const std::string folderName = std::string(".sorvane-") + host;
    struct Case {
        const char* name;
        const char* home;   // unset when null
        std::string chosen; // "" when no folder serves
    };
    // Case keeps bare pointers, so these strings need names: c_str() of a temporary would dangle
    // once the table is built.
    const std::string ownHome = own.string();
    const std::string foreignHome = foreign.string();
    const std::string relativeHome = fs::relative(own).string();
    const Case cases[] = {
        {"a home of the user's own", ownHome.c_str(), (own / folderName).string()},
        {"a home of another user", foreignHome.c_str(), ""},
        {"a relative home", relativeHome.c_str(), ""},
        {"no home", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = RunInChild(
            [] { return BPrivate::Testing::EnterUserWithoutEntry(kUnlistedUser); },
            [&] {
                setenv("TMPDIR", fRoot.c_str(), 1);
                unsetenv("XDG_RUNTIME_DIR");
                if (c.home != nullptr)
                    setenv("HOME", c.home, 1);
                else
                    unsetenv("HOME");
                std::string path;
                BPrivate::FileDescriptor fd;
                const status_t status = OpenRuntimeDirectory(&path, &fd);
                // Where no folder may serve, any error status will do; only B_OK is a failure.
                if (c.chosen.empty())
                    return status == B_OK ? "a folder was chosen: " + path : std::string();
                if (status != B_OK)
                    return std::string("no folder");
                if (path != c.chosen)
                    return "the folder chosen is " + path;
                if (!SameFolder(fd.Get(), c.chosen))
                    return std::string("the folder opened is another");
                return std::string();
            });
        SKIP_WHERE_REFUSED(result);
        EXPECT_EQ(result.failure, "");
        EXPECT_FALSE(fs::exists(foreign / folderName)) << "another user's home was written to";
        std::error_code ignored;
        // The first case makes this folder. Without the removal, the relative path to the same
        // home would find it ready made.
        fs::remove_all(own / folderName, ignored);
    }
}

} // namespace
