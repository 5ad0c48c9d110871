// The folder the user's locks and sockets live in: refused unless only this
// user controls it, and, without a fit runtime folder, made where TMPDIR says
// or, when another user took that name, in the home directory.

#include "storage/PrivateDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using BPrivate::OpenPrivateDirectory;
using BPrivate::OpenRuntimeDirectory;
using BPrivate::OpenUserTemporaryDirectory;

namespace {

// A user id other than the one running the tests; only root can give folders to it, so the chown
// calls are guarded by geteuid() == 0.
constexpr uid_t kOtherUser = 65534;

// True when fd is open on the very folder path names.
bool SameFolder(int fd, const fs::path& path) {
    // Device and inode together identify a folder, whatever text its path has. stat follows links,
    // so a link to the folder would count as the same.
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The descriptor that the directory iterator itself holds is counted too. It is there in each
// call, so only the difference between two counts has a meaning.
int CountOpenFds() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        count++;
    }
    return count;
}

bool WriteText(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    // The text goes out in one write, because the kernel takes an id map as a single write and
    // refuses a second one. A short write counts as failure.
    bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        close(fd);
    return written;
}

// Becomes, in a private user and mount namespace, the same user as before
// with an empty tmpfs over the home directory the password database names, so
// that a test may make folders there.
std::string EnterEmptyHome(const std::string& home) {
    // Read before unshare: in the new namespace the ids show as the overflow id until the maps are
    // written.
    const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
    // A new user namespace can only be entered by a process with a single thread, which a freshly
    // forked child is. It also grants the right to mount inside the new mount namespace.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("unshare: ") + strerror(errno);
    // The order matters, since an unprivileged process may write gid_map only after setgroups is
    // denied. A map line such as "1000 1000 1" gives one id, 1000 inside, the same number as
    // outside.
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", uid + " " + uid + " 1") ||
        !WriteText("/proc/self/gid_map", gid + " " + gid + " 1"))
        return std::string("identity maps: ") + strerror(errno);
    // Mounts are made private first, so that the tmpfs over the home directory does not spread to
    // other namespaces.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + strerror(errno);
    // The tmpfs starts empty and hides the real home directory without changing it; it goes away
    // with the namespace when the child ends.
    if (mount("empty-home", home.c_str(), "tmpfs", 0, "mode=0700") != 0)
        return std::string("tmpfs over the home directory: ") + strerror(errno);
    // An empty string means success; any other text names the step that was refused.
    return std::string();
}

// Gives each test a folder of its own and restores the environment variables that choose the
// folders under test.
class PrivateDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sorvane-private-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        for (const char* name : kSavedVariables) {
            // Only variables that are set are recorded, as copies, because a later setenv may
            // invalidate the pointer from getenv.
            if (const char* value = getenv(name))
                fSaved.emplace_back(name, value);
        }
    }

    void TearDown() override {
        // All are unset first, so that one a test set but which was absent before does not stay;
        // those recorded then get their old values back.
        for (const char* name : kSavedVariables)
            unsetenv(name);
        for (const auto& [name, value] : fSaved)
            setenv(name.c_str(), value.c_str(), 1);
        // The error_code overload does not throw, so a failed cleanup does not turn into a test
        // failure.
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }

    fs::path Folder(const char* name, mode_t mode) const {
        fs::path path = fRoot / name;
        fs::create_directory(path);
        // Set separately, because the mode of a new folder is cut by the umask: with 022, a wanted
        // 0777 would become 0755 and the case would test nothing.
        chmod(path.c_str(), mode);
        return path;
    }

    // A variable that a test changes in this process has to be listed here, or its value would
    // reach the tests that follow.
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
    // The modes differ in the write bits for group and others, mask 022: 0755 has none of them and
    // is accepted, 0770 has 020 and 0777 has 022. The relative path and the link both lead to the
    // folder accepted in the first case, so they are refused for their form alone.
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
        // Counted outside the inner scope, so the second count comes after fd is destroyed. This
        // covers both a descriptor the call left open on failure and one that FileDescriptor did
        // not close.
        int before = CountOpenFds();
        {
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

TEST_F(PrivateDirectoryTest, TheUsersFolderIsMadeInAnAbsoluteTmpdirElseInTmp) {
    // The name carries the effective user id, for example sorvane-1000, so users sharing one /tmp
    // get different folders.
    const std::string name = "sorvane-" + std::to_string(geteuid());
    fs::path temporary = Folder("tmp", 0700);
    struct Case {
        const char* name;
        std::optional<std::string> tmpdir;
        fs::path folder;
    };
    // The relative TMPDIR names the same existing folder as the absolute one, so only its form
    // sends the call to /tmp. The last three cases share one folder there, so the later ones also
    // show that a folder which already exists is accepted. It lies outside fRoot and is not
    // removed by TearDown.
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
        // lstat does not follow links, so a link in place of the folder would fail the S_ISDIR
        // check.
        ASSERT_EQ(lstat(c.folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // 077 covers all rights of group and others; none may be set, not even reading.
        EXPECT_EQ(info.st_mode & 077, 0u);
    }
}

// Something unfit under the expected name must be reported, and neither repaired, replaced nor
// followed.
TEST_F(PrivateDirectoryTest, WhatOthersLeftAtTheUsersFolderNameIsRefusedAndLeftAlone) {
    const fs::path folder = fRoot / ("sorvane-" + std::to_string(geteuid()));
    fs::path elsewhere = Folder("elsewhere", 0700);
    struct Case {
        const char* name;
        // Puts an entry at the first path; the second is a target for the case that plants a link.
        // The lambdas capture nothing, so they convert to a plain function pointer.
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
    // Makes fRoot the parent in which the call looks for its folder, so it meets the entry planted
    // at that name.
    setenv("TMPDIR", fRoot.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant(folder, elsewhere);
        struct stat planted;
        // lstat describes the entry itself, so for the link this records the link and not the
        // folder behind it.
        ASSERT_EQ(lstat(folder.c_str(), &planted), 0);
        std::string path;
        BPrivate::FileDescriptor fd;
        EXPECT_EQ(OpenUserTemporaryDirectory(&path, &fd), c.status);
        EXPECT_FALSE(fd.IsValid());
        struct stat after;
        ASSERT_EQ(lstat(folder.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, planted.st_mode) << "the planted entry was changed";
        // A call that followed the link could have made something inside the target.
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // Frees the name for the next case. For a link this removes the link only, so elsewhere
        // remains.
        fs::remove(folder);
    }
}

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
    // On Linux sun_path has 108 bytes, so the name is 108 - 40 = 68 characters. With the 27 of
    // fRoot and a slash the path has 96, which leaves 12 bytes for a slash, a socket's name and
    // the closing zero.
    fs::create_directory(deep);
    // Owner and mode are fit, so the length is the only reason left to pass this folder over.
    chmod(deep.c_str(), 0700);

    struct Case {
        const char* name;
        std::optional<std::string> runtime;
        fs::path folder;
    };
    // An unfit runtime folder is not an error here: the call must still return B_OK, with the
    // folder below TMPDIR. The relative entry again names a folder that would be accepted by its
    // absolute path.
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
            // The path must agree with the open descriptor, since callers get both and may use
            // either.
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
    // Copied at once, because getpwuid returns storage that a later call may overwrite.
    const std::string home = entry->pw_dir;
    // Zeroed and passed with one byte less than its size, so the name ends in a zero even if it
    // was cut.
    char host[256] = "";
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    const fs::path expected = fs::path(home) / (std::string(".sorvane-") + host);
    // Mode 0777 makes the folder unfit even when the test is not root and cannot give it to
    // another user.
    const fs::path taken = Folder(("sorvane-" + std::to_string(geteuid())).c_str(), 0777);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(taken.c_str(), kOtherUser, kOtherUser), 0);
    }
    // Private, empty and owned by the user, so it would be a fit home if HOME were consulted; that
    // it stays empty shows HOME was ignored.
    const fs::path decoy = Folder("decoy-home", 0700);

    // Carries the child's reason to the parent, since a failed expectation in the child would not
    // reach the parent's test result.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The work is done in a child because the namespaces and the changed environment would
    // otherwise last for the rest of the test program.
    if (child == 0) {
        close(report[0]);
        alarm(60);
        std::string refused = EnterEmptyHome(home);
        if (!refused.empty()) {
            (void)!write(report[1], refused.data(), refused.size());
            // 77 sets a refused namespace apart from a failed check, so the parent can skip
            // instead of fail.
            _exit(77);
        }
        setenv("TMPDIR", fRoot.c_str(), 1);
        setenv("HOME", decoy.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        std::string path;
        BPrivate::FileDescriptor fd;
        struct stat info;
        // Stays empty while the checks pass; the first that fails fills it in. The checks run in
        // order, so the later ones can rely on a folder that was opened under the expected path.
        std::string failure;
        if (OpenRuntimeDirectory(&path, &fd) != B_OK)
            failure = "no folder";
        else if (path != expected.string())
            failure = "the folder chosen is " + path;
        else if (!SameFolder(fd.Get(), expected) || lstat(expected.c_str(), &info) != 0 ||
                 (info.st_mode & 077) != 0)
            failure = "the folder is not private";
        else if (!fs::is_empty(decoy))
            failure = "HOME was used";
        (void)!write(report[1], failure.data(), failure.size());
        _exit(failure.empty() ? 0 : 1);
    }
    // The parent must close its own writing end, or the read loop below would never see the end of
    // the pipe.
    close(report[1]);
    std::string message;
    char buffer[256];
    // Reads until the child has closed its end, and does so before waitpid, so the child cannot
    // block on a full pipe while the parent waits for it.
    for (ssize_t got; (got = read(report[0], buffer, sizeof(buffer))) > 0;)
        message.append(buffer, size_t(got));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False when a signal ended the child, such as its own alarm after 60 seconds.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died";
    if (WEXITSTATUS(status) == 77) {
        // Root can always enter the namespace, so there a refusal is a fault.
        ASSERT_NE(geteuid(), 0u) << message;
        GTEST_SKIP() << "this machine refuses a private user and mount namespace: " << message;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << message;
    struct stat after;
    // The unfit folder must be passed over untouched: its mode is still the 0777 it was given,
    // neither tightened nor replaced by a new folder.
    ASSERT_EQ(lstat(taken.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0777u) << "the other user's folder was changed";
}

} // namespace
