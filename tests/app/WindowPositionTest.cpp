/*
 * Exercises loading, saving and placing the main window's position against a real window on an
 * offscreen display. The fixture points XDG_CONFIG_HOME at a fresh temporary folder, so what
 * LoadWindowPosition and SaveWindowPosition do can be checked byte by byte in a file there, while
 * Placed runs KeepOnScreen and reads the frame back. Cases that need other mounts or another user
 * go through RunInChild: an enter function prepares the child, the body returns an empty string
 * for success or a text saying what went wrong, and the parent checks that text.
 */
#include "WindowPosition.h"
#include "TVaxenWindow.h"

#include <Application.h>
#include <testing/Isolation.h>
#include <testing/Offscreen.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using BPrivate::Testing::ChildResult;
using BPrivate::Testing::EnterPrivateMounts;
using BPrivate::Testing::EnterUserWithoutEntry;
using BPrivate::Testing::MountEmptyFolder;
using BPrivate::Testing::RunInChild;

// BRect edges are inclusive, so a right edge of 1023 and a bottom edge of 767 make 1024 by 768
// pixels.
const BRect kScreen1024(0, 0, 1023, 767);

// A main window as start-up builds it, on an offscreen display.
class WindowPositionTest : public ::testing::Test {
protected:
    // The offscreen display is chosen before the BApplication exists, and the application is made
    // before the window, which needs one. XDG_CONFIG_HOME is set before any test body runs, so
    // that no load or save reaches the settings of the account running the tests.
    void SetUp() override {
        BPrivate::Testing::UseOffscreenDisplay(1024, 768);
        fApp = std::make_unique<BApplication>("application/x-vnd.Dravik-Sorvane-test");
        char base[] = "/tmp/sorvane-settings-XXXXXX";
        ASSERT_NE(mkdtemp(base), nullptr);
        fDirectory = base;
        setenv("XDG_CONFIG_HOME", fDirectory.c_str(), 1);
        fWindow = new TVaxenWindow(BRect(0, 0, 1, 1), "BP6 CPU Monitor", B_FLOATING_WINDOW_LOOK,
                                   B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE,
                                   B_CURRENT_WORKSPACE);
        fWindow->ResizeTo(214, 46);
    }

    // Quit needs the window locked and deletes it, so there is no unlock and no delete afterwards.
    // rmdir removes only an empty folder: a test that makes anything besides the settings file has
    // to remove it itself.
    void TearDown() override {
        fWindow->Lock();
        fWindow->Quit();
        std::remove(SettingsFile().c_str());
        rmdir(fDirectory.c_str());
        unsetenv("XDG_CONFIG_HOME");
    }

    // The file name has to match the one the load and save functions use below XDG_CONFIG_HOME;
    // the tests compare it with the path in the save's messages too.
    std::string SettingsFile() const { return fDirectory + "/Sorvane_settings"; }

    // Truncates first, so the file holds exactly these bytes whatever an earlier case wrote. An
    // empty vector gives an existing file of length zero, which is a different case from no file.
    void WriteSettings(const std::vector<unsigned char>& bytes) {
        std::ofstream out(SettingsFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // Gives an empty vector for a file that cannot be opened as well as for an empty one, so a
    // comparison with expected bytes fails in both cases.
    std::vector<unsigned char> ReadSettings() const {
        std::ifstream in(SettingsFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Returns where the window ends up after the placement rule. The rule works on the window's
    // current frame, hence the move first; screen is the frame of the monitor to keep it on.
    BPoint Placed(float left, float top, BRect screen = kScreen1024) {
        fWindow->MoveTo(left, top);
        KeepOnScreen(fWindow, screen);
        return fWindow->Frame().LeftTop();
    }

    std::unique_ptr<BApplication> fApp;
    std::string fDirectory;
    // A plain pointer because the window deletes itself in Quit, which TearDown calls; an owning
    // pointer would delete it a second time.
    TVaxenWindow* fWindow = nullptr;
};

constexpr uid_t kOtherUser = 65534;
// A user id no password database lists.
constexpr uid_t kUnlistedUser = 54321;

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What f writes to standard error.
std::string StderrOf(const std::function<void()>& f) {
    // Works on the descriptor, not on the stream, so that text written straight to descriptor 2 is
    // caught too. The flush before the switch keeps earlier buffered text out of the capture; the
    // one after f pushes f's own text into it before the descriptor is put back.
    fflush(stderr);
    FILE* capture = tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    f();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    // The duplicated descriptor shares its file offset with capture, so after f the offset stands
    // at the end of the text and reading has to start with a rewind.
    rewind(capture);
    // c is an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = fgetc(capture)) != EOF;)
        text.push_back(char(c));
    fclose(capture);
    return text;
}

// Asks the password database for the effective user and ignores HOME. An account with no entry or
// no home gives an empty string.
std::string DatabaseHome() {
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// In private namespaces, an empty folder over the one given.
std::string EnterEmptyFolder(const std::string& folder, size_t size = 0) {
    // The enter functions share one convention: an empty string means the child is set up,
    // anything else is the reason it could not be. The private mounts come first so that the mount
    // that follows stays out of the rest of the system.
    if (std::string refused = EnterPrivateMounts(); !refused.empty())
        return refused;
    return MountEmptyFolder(folder, size);
}

// In private namespaces, the folder as it is, but read-only.
std::string EnterReadOnly(const std::string& folder) {
    if (std::string refused = EnterPrivateMounts(); !refused.empty())
        return refused;
    // Two calls are needed: Linux ignores MS_RDONLY while it creates a bind mount, so the folder
    // is first bound onto itself and that mount is then remounted read-only. The files stay the
    // same ones, so what was written before is still visible, and what is there outlives the
    // child.
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return std::string("read-only bind: ") + strerror(errno);
    return std::string();
}

// In private namespaces, an empty folder over the one given on a file system
// that a file fills to the last byte.
std::string EnterFullDisk(const std::string& folder) {
    // The size is kept small so that filling it is quick: 64 * 1024 bytes take at most 16 blocks
    // of 4096.
    if (std::string refused = EnterEmptyFolder(folder, 64 * 1024); !refused.empty())
        return refused;
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    char block[4096] = {};
    // Goes on after a short write, which still returns more than zero, and stops at the first
    // write that stores nothing. Stopping at a short write could leave a few bytes free, and the
    // eight bytes of a position might fit.
    while (write(fd, block, sizeof(block)) > 0) {
    }
    close(fd);
    return std::string();
}

// Builds the expected file contents. Shifting the value's bits, lowest byte first, gives the same
// order on any host: 640.0f has the bits 0x44200000 and becomes 00 00 20 44.
std::vector<unsigned char> LittleEndian(std::initializer_list<float> values) {
    std::vector<unsigned char> bytes;
    for (float value : values) {
        uint32 bits;
        std::memcpy(&bits, &value, 4);
        for (int i = 0; i < 4; i++)
            bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
    return bytes;
}

} // namespace

// The limits here are 880 = 1023 - 143 and 718 = 767 - 49, and a coordinate beyond its limit is
// pulled back to it. Values just under 2000000 count back from the limit instead: 2000000 - 10
// gives 880 - 10 = 870 and 718 - 10 = 708. This holds down to 2000000 - 49, which gives 831 and
// 669; 2000000 - 50 is again an ordinary value too large for the screen. Each axis is treated by
// itself, as the case (1000000, 5) shows.
TEST_F(WindowPositionTest, PlacementRuleOnA1024By768Screen) {
    struct Case {
        float left, top;
        float placedLeft, placedTop;
    } cases[] = {
        {1000000, 1000000, 880, 718},
        {500, 300, 500, 300},
        {900, 720, 880, 718},
        {1000000, 5, 880, 5},
        {-5, -7, 0, 0},
        {2000000 - 10, 2000000 - 10, 870, 708},
        {2000000 - 49, 2000000 - 49, 831, 669},
        {2000000 - 50, 2000000 - 50, 880, 718},
        {2000000, 2000000, 880, 718},
        {2000000 + 10, 2000000 + 10, 880, 718},
        {880, 718, 880, 718},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from (" << c.left << ", " << c.top << ")");
        EXPECT_EQ(Placed(c.left, c.top), BPoint(c.placedLeft, c.placedTop));
    }
}

// The lower bound has the last word when a limit falls below it. With a bottom edge of 20 the top
// limit is 20 - 49 = -29; 2000000 - 10 counts back to -39, and the window still lands at 0. An
// axis with enough room keeps its value, as 400 does on the screen 767 high.
TEST_F(WindowPositionTest, ScreenSmallerThanTheLimitsPutsTheWindowAtZero) {
    struct Case {
        BRect screen;
        float left, top;
        float placedLeft, placedTop;
    } cases[] = {
        {BRect(0, 0, 142, 48), 500, 300, 0, 0},         // limits exactly 0
        {BRect(0, 0, 100, 30), 1000000, 1000000, 0, 0}, // limits negative
        {BRect(0, 0, 100, 767), -20, 400, 0, 400},
        {BRect(0, 0, 1023, 20), 300, 2000000 - 10, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "screen right " << c.screen.right << " bottom " << c.screen.bottom);
        EXPECT_EQ(Placed(c.left, c.top, c.screen), BPoint(c.placedLeft, c.placedTop));
    }
}

// The frame is that of the monitor the window is on: its left and top edges
// are the lower bounds, also left of and above the main screen.
TEST_F(WindowPositionTest, TheMonitorsLeftAndTopEdgesAreTheLowerBounds) {
    // The same distances hold from any monitor's edges: a right edge of 1823 gives 1680 and a
    // bottom edge of 599 gives 550. On the monitor ending at (-1, -1) the limits are -144 and -50,
    // so 2000000 - 10 becomes -154 and a top of 100 becomes -50.
    struct Case {
        BRect monitor;
        float left, top;
        float placedLeft, placedTop;
    } cases[] = {
        {BRect(1024, 0, 1823, 599), 10, 10, 1024, 10},
        {BRect(1024, 0, 1823, 599), 1000000, 1000000, 1680, 550},
        {BRect(1024, 0, 1823, 599), 1400, 700, 1400, 550},
        {BRect(-800, -600, -1, -1), -500, -300, -500, -300},
        {BRect(-800, -600, -1, -1), -2000, -2000, -800, -600},
        {BRect(-800, -600, -1, -1), 2000000 - 10, 100, -154, -50},
        // Narrower than the limits: the lower bound wins, as 0 does on the
        // main screen.
        {BRect(500, 400, 600, 420), 550, 410, 500, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "monitor at (" << c.monitor.left << ", " << c.monitor.top
                                        << "), from (" << c.left << ", " << c.top << ")");
        EXPECT_EQ(Placed(c.left, c.top, c.monitor), BPoint(c.placedLeft, c.placedTop));
    }
}

// The default of 1000000 is an ordinary coordinate beyond the limits, not one of the values that
// count back from them, so the placement rule turns it into the corner. The variables start at 0
// to show that the load really sets them.
TEST_F(WindowPositionTest, NoSettingsFileOpensInTheBottomRightCorner) {
    float left = 0, top = 0;
    LoadWindowPosition(&left, &top);
    EXPECT_EQ(left, 1000000.0f);
    EXPECT_EQ(top, 1000000.0f);
    EXPECT_EQ(Placed(left, top), BPoint(880, 718));
}

// Without XDG_CONFIG_HOME and HOME the password database's home serves; an
// account without one has no settings folder: the defaults, and a save that
// says it saved nothing.
TEST_F(WindowPositionTest, WithoutHomeTheAccountsHomeServesElseNothingIsSaved) {
    // Looked up before any child starts, because the child that becomes kUnlistedUser has no entry
    // to find a home in. The first two cases also need it to know which folder to cover.
    const std::string databaseHome = DatabaseHome();
    ASSERT_FALSE(databaseHome.empty());
    struct Case {
        const char* name;
        std::function<std::string()> enter;
        const char* home; // HOME, unset when null
        bool saved;
    };
    // The empty folder laid over the account's home hides its real contents, so no position is
    // found at first and the save cannot touch the account's own file.
    const Case cases[] = {
        {"HOME unset", [&] { return EnterEmptyFolder(databaseHome); }, nullptr, true},
        {"HOME empty", [&] { return EnterEmptyFolder(databaseHome); }, "", true},
        {"no entry in the password database", [] { return EnterUserWithoutEntry(kUnlistedUser); },
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = RunInChild(c.enter, [&]() -> std::string {
            // The fixture's value would otherwise win and the fallbacks to HOME and to the
            // password database would not be reached.
            unsetenv("XDG_CONFIG_HOME");
            if (c.home != nullptr)
                setenv("HOME", c.home, 1);
            else
                unsetenv("HOME");
            // The save has to make .config itself here, since the folder mounted over the home
            // starts out empty.
            const std::string file = databaseHome + "/.config/Sorvane_settings";
            float left = 0, top = 0;
            LoadWindowPosition(&left, &top);
            if (BPoint(left, top) != BPoint(1000000, 1000000))
                return "a position was read";
            fWindow->MoveTo(640, 480);
            const std::string said = StderrOf([&] { SaveWindowPosition(fWindow); });
            if (!c.saved) {
                if (said != "sorvane: the window position is not saved: no settings folder: "
                            "neither XDG_CONFIG_HOME nor HOME is set, and the account has no "
                            "home\n")
                    return "the save said: " + said;
                // With no settings folder the message is the whole result; there is no file to
                // look at.
                return std::string();
            }
            if (!said.empty())
                return "the save said: " + said;
            if (ReadFile(file) != LittleEndian({640, 480}))
                return "the position is not in " + file;
            // left and top still hold 1000000 from the first load, so 640 and 480 can only come
            // from the file.
            LoadWindowPosition(&left, &top);
            if (BPoint(left, top) != BPoint(640, 480))
                return std::string("the saved position was not read back");
            return std::string();
        });
        // An enter function that was refused, for instance where private mounts are not permitted,
        // is kept apart from a failure of the save itself.
        SKIP_WHERE_REFUSED(result);
        EXPECT_EQ(result.failure, "");
    }
}

// A save that fails says so on standard error, once, with the path and the
// reason; it removes nothing and shortens nothing, and leaves no empty file.
TEST_F(WindowPositionTest, AFailedSaveSaysWhereAndWhyOnceAndLeavesNoEmptyFile) {
    const std::string folder = fDirectory;
    const std::string file = SettingsFile();
    // A single path component of 300 characters is longer than the 255 bytes Linux file systems
    // commonly allow, so opening the file fails because of the name.
    const std::string longFolder = folder + "/" + std::string(300, 'a');
    // Ten bytes, two more than a position takes, so that both a truncation and an overwrite of the
    // first eight bytes would show.
    const std::vector<unsigned char> kept = {'k', 'e', 'p', 't', ' ', 'f', 'i', 'l', 'e', '!'};
    struct Case {
        const char* name;
        std::function<std::string()> enter; // in the child, before the save
        std::string config;                 // XDG_CONFIG_HOME
        std::string path;                   // the path the message names
        const char* reason;
        std::function<std::string()> after; // "" when what is left is right
    };
    // lstat looks at the path itself, so even a link that leads nowhere counts as something left
    // behind.
    const auto noFile = [&] {
        struct stat st;
        return lstat(file.c_str(), &st) == 0 ? std::string("a file was left behind")
                                             : std::string();
    };
    const auto keptFile = [&] {
        return ReadFile(file) == kept ? std::string() : std::string("the file was changed");
    };
    // The after functions run inside the child, where the mounts made by enter are in view. The
    // kept file is written before the folder turns read-only, since afterwards the test could not
    // write it either.
    const Case cases[] = {
        {"a read-only folder", [&] { return EnterReadOnly(folder); }, folder, file,
         "read-only file system", noFile},
        {"a read-only file",
         [&] {
             WriteFile(file, kept);
             return EnterReadOnly(folder);
         },
         folder, file, "read-only file system", keptFile},
        {"a full disk", [&] { return EnterFullDisk(folder); }, folder, file,
         "no space left on device", noFile},
        {"a path too long", [] { return std::string(); }, longFolder,
         longFolder + "/Sorvane_settings", "name too long", noFile},
        {"a FIFO at the path",
         [&] { return mkfifo(file.c_str(), 0600) == 0 ? std::string() : "mkfifo"; }, folder, file,
         "it is not a regular file", [] { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = RunInChild(c.enter, [&]() -> std::string {
            setenv("XDG_CONFIG_HOME", c.config.c_str(), 1);
            fWindow->MoveTo(640, 480);
            const std::string said = StderrOf([&] { SaveWindowPosition(fWindow); });
            // The whole captured text is compared, not searched, so a message printed twice fails
            // as surely as a wrong one.
            const std::string expected =
                "sorvane: the window position is not saved in " + c.path + ": " + c.reason + "\n";
            if (said != expected)
                return "the save said \"" + said + "\", not \"" + expected + "\"";
            return c.after();
        });
        SKIP_WHERE_REFUSED(result);
        EXPECT_EQ(result.failure, "");
        // The kept file and the FIFO are made in the real folder and outlast the child. The next
        // case needs the path free: mkfifo fails on an existing name, and noFile would report the
        // leftover.
        std::remove(file.c_str());
    }
}

// A link another user made in a folder anyone may write to is not written
// through; the user's own links and root's are.
TEST_F(WindowPositionTest, ASettingsLinkOfAnotherUserIsNotWrittenThrough) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a link of another user";
    const std::string target = fDirectory + "/target";
    const std::vector<unsigned char> kept = {'k', 'e', 'p', 't', ' ', 'f', 'i', 'l', 'e', '!'};
    struct Case {
        const char* name;
        uid_t owner;
        bool followed;
    } cases[] = {
        {"another user's link", kOtherUser, false},
        {"root's link", 0, true},
    };
    // World-writable with the sticky bit, the mode /tmp usually has: anyone may put a link here,
    // but may not remove what others own.
    ASSERT_EQ(chmod(fDirectory.c_str(), 01777), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(target, kept);
        // symlink fails if the name exists, which is why each round ends by removing the link.
        ASSERT_EQ(symlink(target.c_str(), SettingsFile().c_str()), 0);
        // lchown changes the owner of the link itself; chown would follow it and change the
        // target.
        ASSERT_EQ(lchown(SettingsFile().c_str(), c.owner, c.owner), 0);
        fWindow->MoveTo(640, 480);
        const std::string said = StderrOf([&] { SaveWindowPosition(fWindow); });
        if (c.followed) {
            EXPECT_EQ(said, "");
            std::vector<unsigned char> expected = LittleEndian({640, 480});
            // The save replaces the first eight bytes of the target and leaves the remaining two,
            // the 'e' and '!' of kept.
            expected.insert(expected.end(), kept.begin() + 8, kept.end());
            EXPECT_EQ(ReadFile(target), expected);
        } else {
            EXPECT_EQ(said, "sorvane: the window position is not saved in " + SettingsFile() +
                                ": it is a symbolic link of another user (uid " +
                                std::to_string(c.owner) + "), which is not followed\n");
            EXPECT_EQ(ReadFile(target), kept);
        }
        std::remove(SettingsFile().c_str());
        std::remove(target.c_str());
    }
}

// The two coordinates are judged one after the other: 7 bytes hold the whole left value but only
// three bytes of the top one, so left is 123.5 and top takes the default. With 3 bytes neither is
// complete, and of 12 bytes the last four are ignored.
TEST_F(WindowPositionTest, EachCoordinateThatCannotBeReadInFullTakesTheDefault) {
    const std::vector<unsigned char> stored = LittleEndian({123.5f, -42.25f, 7.0f});
    struct Case {
        size_t length;
        float left, top;
    } cases[] = {
        {0, 1000000, 1000000}, {3, 1000000, 1000000}, {4, 123.5f, 1000000},
        {7, 123.5f, 1000000},  {8, 123.5f, -42.25f},  {12, 123.5f, -42.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes");
        WriteSettings({stored.begin(), stored.begin() + c.length});
        float left = 0, top = 0;
        LoadWindowPosition(&left, &top);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
    }
}

// Comparisons with a not-a-number are false, so a clamp made of them could let the value through;
// the load has to replace it. The other coordinate keeps its stored 300.
TEST_F(WindowPositionTest, AStoredValueThatIsNotANumberTakesTheDefault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    WriteSettings(LittleEndian({nan, 300.0f}));
    float left = 0, top = 0;
    LoadWindowPosition(&left, &top);
    EXPECT_EQ(left, 1000000.0f);
    EXPECT_EQ(top, 300.0f);
    EXPECT_EQ(Placed(left, top), BPoint(880, 300));
}

// The position is stored as it stands, negative, fractional or beyond the screen, and the load
// returns it unchanged; fitting it to a screen is left to KeepOnScreen. 1999990 is below 2^24, so
// a float holds it exactly.
TEST_F(WindowPositionTest, SaveWritesLeftAndTopAsLittleEndianSingles) {
    fWindow->MoveTo(-12.5f, 1999990.0f);
    SaveWindowPosition(fWindow);
    EXPECT_EQ(ReadSettings(), LittleEndian({-12.5f, 1999990.0f}));
    float left = 0, top = 0;
    LoadWindowPosition(&left, &top);
    EXPECT_EQ(left, -12.5f);
    EXPECT_EQ(top, 1999990.0f);
}

// The save must neither truncate the file nor replace it with a new one, or the five bytes behind
// the position would be lost.
TEST_F(WindowPositionTest, SaveOverwritesOnlyTheFirstEightBytes) {
    std::vector<unsigned char> longer = LittleEndian({1.0f, 2.0f});
    const unsigned char tail[] = {'k', 'e', 'e', 'p', '!'};
    longer.insert(longer.end(), std::begin(tail), std::end(tail));
    WriteSettings(longer);
    fWindow->MoveTo(640, 480);
    SaveWindowPosition(fWindow);
    std::vector<unsigned char> expected = LittleEndian({640.0f, 480.0f});
    expected.insert(expected.end(), std::begin(tail), std::end(tail));
    EXPECT_EQ(ReadSettings(), expected);
}

TEST_F(WindowPositionTest, ASettingsFileThatCannotBeOpenedIsLeftAlone) {
    // A directory in the file's place can be opened neither for reading the
    // position nor for writing it, whoever runs the test.
    ASSERT_EQ(mkdir(SettingsFile().c_str(), 0700), 0);
    fWindow->MoveTo(640, 480);
    SaveWindowPosition(fWindow);
    float left = 0, top = 0;
    LoadWindowPosition(&left, &top);
    EXPECT_EQ(left, 1000000.0f);
    EXPECT_EQ(top, 1000000.0f);
    struct stat st;
    ASSERT_EQ(stat(SettingsFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    rmdir(SettingsFile().c_str());
}

TEST_F(WindowPositionTest, QuitRequestedSavesThePositionAndAgrees) {
    fWindow->MoveTo(321, 123);
    // The hook is called directly, with the lock a window's own thread would hold. It only saves
    // and agrees; the window lives on, and TearDown quits it.
    fWindow->Lock();
    EXPECT_TRUE(fWindow->QuitRequested());
    fWindow->Unlock();
    EXPECT_EQ(ReadSettings(), LittleEndian({321.0f, 123.0f}));
}

// The new limits are 799 - 143 = 656 and 599 - 49 = 550. On the larger screen they become 1776 and
// 1030, and the window stays put instead of moving back out to the corner.
TEST_F(WindowPositionTest, ScreenChangeAppliesTheRuleWithTheNewFrame) {
    fWindow->MoveTo(880, 718);
    BPrivate::Testing::ScreenChanged(fWindow, BRect(0, 0, 799, 599));
    EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(656, 550));
    // Growing the screen leaves a window within the limits where it is.
    BPrivate::Testing::ScreenChanged(fWindow, BRect(0, 0, 1919, 1079));
    EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(656, 550));
}

TEST_F(WindowPositionTest, AFreshAccountGetsItsSettingsFolderAtTheFirstSave) {
    // A fresh account has a home but no settings folder in it.
    const std::string folder = fDirectory + "/config";
    const std::string file = folder + "/Sorvane_settings";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // A fixed mask makes the mode check below mean something: a folder asked for with 0777 would
    // come out as 0755 under 022, so 0700 has to be what the save asked for. The mask belongs to
    // the whole process and is restored at the end.
    const mode_t mask = umask(022);
    struct stat st;

    float left = 0, top = 0;
    LoadWindowPosition(&left, &top);
    EXPECT_EQ(left, 1000000.0f);
    EXPECT_NE(stat(folder.c_str(), &st), 0) << "a load made the settings folder";

    fWindow->MoveTo(640, 480);
    SaveWindowPosition(fWindow);
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << "the save made no settings folder";
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    LoadWindowPosition(&left, &top);
    EXPECT_EQ(BPoint(left, top), BPoint(640, 480));

    // Only the settings folder itself is made, never a folder above it.
    const std::string deeper = fDirectory + "/missing/config";
    setenv("XDG_CONFIG_HOME", deeper.c_str(), 1);
    SaveWindowPosition(fWindow);
    EXPECT_NE(stat((fDirectory + "/missing").c_str(), &st), 0);

    umask(mask);
    // The file goes before its folder, and both before TearDown, whose rmdir needs the base folder
    // empty.
    std::remove(file.c_str());
    rmdir(folder.c_str());
}

// Only a regular file holds settings. Whatever else stands at the path counts
// as no settings file: a load gives the defaults without waiting (a FIFO
// with no writer would hold the start for ever) and without reading a device
// as a position, and a save writes nothing there.
TEST_F(WindowPositionTest, AnythingButARegularFileAtThePathIsNoSettingsFile) {
    const std::string path = SettingsFile();
    struct Case {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a link to a FIFO",
         [&] {
             ASSERT_EQ(mkfifo((fDirectory + "/fifo").c_str(), 0600), 0);
             ASSERT_EQ(symlink((fDirectory + "/fifo").c_str(), path.c_str()), 0);
         }},
        // It reads as eight zero bytes, a position of (0, 0).
        {"a link to a device", [&] { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
    };
    // The default action of SIGALRM ends the process, so a blocked open cannot hang the run.
    alarm(30); // a wait in an open ends the test here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        struct stat before;
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        float left = 0, top = 0;
        LoadWindowPosition(&left, &top);
        EXPECT_EQ(BPoint(left, top), BPoint(1000000, 1000000));

        // A reader at a FIFO's other end would take whatever a save sends.
        struct stat target;
        // stat follows the link, so the link to a FIFO gets a reader as well. The lstat calls
        // before and after look at the entry at the path itself, to show it was not replaced.
        ASSERT_EQ(stat(path.c_str(), &target), 0);
        // Without a reader, a non-blocking open for writing fails on a FIFO, and a save that did
        // try to write there would go unnoticed. O_NONBLOCK lets this end open with no writer
        // present.
        const int reader =
            S_ISFIFO(target.st_mode) ? open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        fWindow->MoveTo(640, 480);
        SaveWindowPosition(fWindow);
        if (reader >= 0) {
            char byte;
            // Zero means no writer has the FIFO open and -1 that nothing is there to read; 1 would
            // be a byte sent by the save.
            EXPECT_LE(read(reader, &byte, 1), 0) << "the save wrote into the FIFO";
            close(reader);
        }
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << "the save replaced what was there";
        EXPECT_EQ(after.st_ino, before.st_ino);
        std::remove(path.c_str());
        std::remove((fDirectory + "/fifo").c_str());
    }
    // Cancels the pending alarm, which would otherwise end the process in the middle of a later
    // test.
    alarm(0);
}

// Dotfile managers keep settings elsewhere and link them in: the position
// is read and saved through the link, which stays a link, and the bytes
// after the position stay as they were.
TEST_F(WindowPositionTest, ALinkedSettingsFileIsReadAndSavedThroughTheLink) {
    const std::string target = fDirectory + "/kept";
    std::vector<unsigned char> bytes = LittleEndian({10, 20});
    // A ninth byte behind the position shows whether the save through the link leaves the rest of
    // the target alone.
    bytes.push_back('!');
    {
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ASSERT_EQ(symlink(target.c_str(), SettingsFile().c_str()), 0);
    float left = 0, top = 0;
    LoadWindowPosition(&left, &top);
    EXPECT_EQ(BPoint(left, top), BPoint(10, 20));

    fWindow->MoveTo(640, 480);
    SaveWindowPosition(fWindow);
    struct stat st;
    ASSERT_EQ(lstat(SettingsFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    std::vector<unsigned char> expected = LittleEndian({640, 480});
    expected.push_back('!');
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}), expected);
    // TearDown removes the link at the settings path, not what it points to, so the target has to
    // go here for the folder to be empty.
    std::remove(target.c_str());
}
