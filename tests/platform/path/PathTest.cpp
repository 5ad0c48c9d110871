#include <FindDirectory.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <pwd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : fName(name) {
        // Copied into a string, because the setenv or unsetenv below may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name))
            fOld = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty optional means the variable was not set at all, which is kept apart from set to
        // an empty string.
        if (fOld)
            setenv(fName, fOld->c_str(), 1);
        else
            unsetenv(fName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* fName;
    std::optional<std::string> fOld;
};

bool Exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

} // namespace

// A slash is added only where the base lacks one, a trailing slash on the leaf is dropped ("/a"
// and "b/c/" give "/a/b/c"), and an empty leaf leaves the base as it was.
TEST(Path, AppendJoinsWithOneSlash) {
    struct Case {
        const char* base;
        const char* leaf;
        const char* expected;
    } cases[] = {
        {"/home/user/.config", "Sorvane_settings", "/home/user/.config/Sorvane_settings"},
        {"/home/user/.config/", "Sorvane_settings", "/home/user/.config/Sorvane_settings"},
        {"/", "etc", "/etc"},
        {"/a", "b/c/", "/a/b/c"},
        {"/a", "", "/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.leaf);
        BPath path(c.base);
        ASSERT_EQ(path.Append(c.leaf, false), B_OK);
        EXPECT_STREQ(path.Path(), c.expected);
    }
}

TEST(Path, AbsoluteLeafIsRefusedAndPathKept) {
    BPath path("/home/user");
    EXPECT_EQ(path.Append("/etc/passwd"), B_BAD_VALUE);
    EXPECT_STREQ(path.Path(), "/home/user");
}

TEST(Path, UninitialisedPathHasNoText) {
    BPath path;
    EXPECT_EQ(path.InitCheck(), B_NO_INIT);
    EXPECT_EQ(path.Path(), nullptr);
    // A path that was never set stays uninitialised instead of taking the leaf as its start; an
    // empty string is a different error, B_BAD_VALUE.
    EXPECT_EQ(path.Append("x"), B_NO_INIT);
    EXPECT_EQ(BPath("").InitCheck(), B_BAD_VALUE);
}

TEST(Path, LeafIsTheLastComponent) {
    // The temporary BPath lives until the end of the full expression, so the pointer from Leaf()
    // is still valid while it is compared.
    EXPECT_STREQ(BPath("/a/b/Sorvane_settings").Leaf(), "Sorvane_settings");
    EXPECT_STREQ(BPath("/").Leaf(), "/");
}

TEST(FindDirectory, SettingsDirectoryFollowsTheEnvironment) {
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    const std::string accountConfig = std::string(entry->pw_dir) + "/.config";
    struct Case {
        const char* xdg;
        const char* home;
        status_t status;
        const char* expected;
    } cases[] = {
        {"/tmp/xdg-config", "/home/u", B_OK, "/tmp/xdg-config"},
        {nullptr, "/home/u", B_OK, "/home/u/.config"},
        {"", "/home/u", B_OK, "/home/u/.config"},
        {"relative/dir", "/home/u", B_OK, "/home/u/.config"},
        // Without HOME, the home the password database gives the account.
        {nullptr, nullptr, B_OK, accountConfig.c_str()},
        {nullptr, "", B_OK, accountConfig.c_str()},
        {nullptr, "relative-home", B_ENTRY_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        BPath path;
        EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, false, nullptr), c.status);
        if (c.expected != nullptr)
            EXPECT_STREQ(path.Path(), c.expected);
        else
            EXPECT_EQ(path.Path(), nullptr);
    }
}

TEST(FindDirectory, NeverCreatesTheDirectoryUnlessAsked) {
    // A writable array, since mkdtemp replaces the X's in place.
    char base[] = "/tmp/sorvane-find-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string config = std::string(base) + "/config";
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
    BPath path;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, false, nullptr), B_OK);
    EXPECT_STREQ(path.Path(), config.c_str());
    EXPECT_FALSE(Exists(config.c_str()));
    rmdir(base);
}

TEST(FindDirectory, CreatingMakesOnlyTheDirectoryItselfPrivateToTheUser) {
    char base[] = "/tmp/sorvane-find-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string root = base;
    struct Case {
        const char* name;
        const char* directory; // below the test's folder
        mode_t existing;       // 0: missing before the call
        status_t status;
        mode_t mode; // 0: missing after the call
    } cases[] = {
        {"a missing directory is made private", "config", 0, B_OK, 0700},
        {"an existing one keeps its mode", "config", 0755, B_OK, 0755},
        {"a missing parent is not made", "deeper/config", 0, B_ENTRY_NOT_FOUND, 0},
    };
    // With mask 022 a folder made with mode 0777 would come out as 0755, so a result of 0700 must
    // come from the mode asked for. The mask also leaves the 0755 of the mkdir below intact.
    const mode_t mask = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string directory = root + "/" + c.directory;
        if (c.existing != 0) {
            ASSERT_EQ(mkdir(directory.c_str(), c.existing), 0);
        }
        ScopedEnv xdg("XDG_CONFIG_HOME", directory.c_str());
        BPath path;
        EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true, nullptr), c.status);
        struct stat st;
        if (c.mode == 0) {
            EXPECT_NE(stat(directory.c_str(), &st), 0);
            EXPECT_FALSE(Exists((root + "/deeper").c_str()));
        } else {
            ASSERT_EQ(stat(directory.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            // 07777 strips the file type bits but keeps set-id and sticky bits, so an unexpected
            // one shows.
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_STREQ(path.Path(), directory.c_str());
        }
        // The first two cases use the same name, so the folder made by one must be gone before the
        // next.
        rmdir(directory.c_str());
    }
    umask(mask);
    rmdir(base);
}
