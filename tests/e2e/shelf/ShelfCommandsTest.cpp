// The shelf's commands and its file, without a display: adding an archive,
// listing the shelf, and what a damaged shelf file keeps.
// GoogleTest before Xlib, whose macros (Bool, None) would clash with it.
#include <gtest/gtest.h>

#include "ShelfTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

using namespace ShelfTest;

namespace {

// What --list prints for the monitor after its number: class name, a space, then the signature its
// archive names as add_on.
const std::string kMonitorLine = std::string("TVaxenView ") + kMonitorSignature;

// GoogleTest builds a new fixture for each test, so every test begins with a home of its own and
// no shelf file unless it writes one.
class ShelfCommandsTest : public ::testing::Test {
protected:
    // The environment comes from the same home on each call, so commands within one test see the
    // shelf file the earlier ones left. That file is how state passes from an --add to a later
    // --list.
    Result Shelf(const std::vector<std::string>& arguments) {
        return RunShelf(arguments, Environment(home));
    }

    E2e::TestHome home;
};

TEST_F(ShelfCommandsTest, AddedArchivesAreListedInTheirOrder) {
    EXPECT_EQ(Shelf({"--list"}).out, "");
    // The same archive goes in twice on purpose: duplicates are kept as separate replicants,
    // numbered 1 and 2, and not merged.
    for (int i = 0; i < 2; i++) {
        const Result added = Shelf({"--add", MONITOR_ARCHIVE});
        ASSERT_EQ(added.status, 0) << added.err;
        EXPECT_EQ(added.err, "");
    }
    const std::string other = home.Root() + "/other.replicant";
    // A different class and signature, so that the third line shows order and not just a count.
    WriteFile(other, ArchiveBytes("TClock", "application/x-vnd.Example-Clock"));
    ASSERT_EQ(Shelf({"--add", other}).status, 0);

    const Result listed = Shelf({"--list"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "1 " + kMonitorLine + "\n2 " + kMonitorLine +
                              "\n3 TClock application/x-vnd.Example-Clock\n");
    EXPECT_EQ(listed.err, "");
}

TEST_F(ShelfCommandsTest, AddRefusesWhatIsNotTheArchiveOfAReplicantAndLeavesTheShelfAlone) {
    ASSERT_EQ(Shelf({"--add", MONITOR_ARCHIVE}).status, 0);
    // The shelf already holds one replicant, so a refused add that truncated or rewrote the file
    // would show in the byte comparison below.
    const std::string shelfBefore = ReadFile(ShelfPath(home));

    // A well-formed message with an add_on but no class: it flattens properly, so what gets it
    // refused is the absent class name.
    BMessage classless;
    classless.AddString("add_on", kMonitorSignature);
    const std::string archive = ReadFile(MONITOR_ARCHIVE);
    struct Case {
        const char* what;
        std::string bytes; // the file's bytes; none for a missing file
        const char* why;
    };
    // The last two cases bracket the archive's exact length: one byte fewer and one byte more are
    // both refused.
    const Case cases[] = {
        {"a missing file", "", "no such file or directory"},
        {"an empty file", "", "not an archive of a replicant"},
        {"text", "TVaxenView application/x-vnd.Dravik-Sorvane\n", "not an archive of a replicant"},
        {"a message that names no class", Flattened(classless), "not an archive of a replicant"},
        {"an archive cut short", archive.substr(0, archive.size() - 1),
         "not an archive of a replicant"},
        {"an archive with bytes after it", archive + "x", "not an archive of a replicant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = home.Root() + "/candidate";
        // All cases share this path, so the file left by the case before must go first; otherwise
        // a missing file would depend on the order of the table.
        std::filesystem::remove(file);
        // The first two cases both carry empty bytes, so the label alone tells a missing file from
        // an empty one. Changing that label in the table means changing it here too.
        if (std::string(c.what) != "a missing file")
            WriteFile(file, c.bytes);
        const Result added = Shelf({"--add", file});
        EXPECT_EQ(added.status, 1);
        EXPECT_EQ(added.err, "shelf: " + file + ": " + c.why + "\n");
        EXPECT_EQ(ReadFile(ShelfPath(home)), shelfBefore);
    }
}

TEST_F(ShelfCommandsTest, AddIsRefusedWhileAnotherShelfHoldsTheFile) {
    // What a running shelf holds for as long as it runs.
    const int held = open((ShelfPath(home) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description, so the shelf's own open of the lock file
    // conflicts with this one. LOCK_NB makes the test fail at once, not hang, if the lock is
    // already taken.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const Result refused = Shelf({"--add", MONITOR_ARCHIVE});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "shelf: " + ShelfPath(home) + ": another shelf is running; quit it first\n");
    EXPECT_FALSE(std::filesystem::exists(ShelfPath(home)));
    // Closing the descriptor drops the lock but leaves the lock file behind. The add that follows
    // thus proves that the held lock refuses, not the mere existence of the file.
    close(held);
    EXPECT_EQ(Shelf({"--add", MONITOR_ARCHIVE}).status, 0);
}

TEST_F(ShelfCommandsTest, BadArgumentsGiveTheUsage) {
    const std::vector<std::string> cases[] = {{"--add"}, {"--list", "extra"}, {"--remove", "1"},
                                              {"FILE"},  {"--add", "a", "b"}, {"--add-node"}};
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments[0] + " with " + std::to_string(arguments.size()) + " arguments");
        const Result run = Shelf(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "usage: shelf [--add FILE | --add-node HOST... | --list]\n");
    }
}

TEST_F(ShelfCommandsTest, ADamagedShelfFileLeavesOutWhatIsDamagedAndKeepsTheRest) {
    const std::string monitor = ArchiveBytes("TVaxenView", kMonitorSignature);
    const std::string other = ArchiveBytes("TClock", "application/x-vnd.Example-Clock");
    const std::string clockLine = "TClock application/x-vnd.Example-Clock";
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> listed;
        std::vector<std::string> problems; // after "shelf: PATH: "
    };
    // A damaged archive costs only itself, because its length still leads to the next record; a
    // damaged length loses that place, so everything after it goes too. Problems count records in
    // the file while the listing counts survivors: with record 2 of 3 damaged, the message names
    // replicant 2 and the clock, third in the file, is listed as 2. The two-byte length is built
    // with an explicit size because a plain literal would end at its zero byte.
    const Case cases[] = {
        {"an empty file", "", {}, {}},
        {"only the head", ShelfHeader(), {}, {}},
        {"a damaged archive between two good ones",
         ShelfHeader() + Record(monitor) + Record(std::string(40, '\x5a')) + Record(other),
         {kMonitorLine, clockLine},
         {"replicant 2 left out: damaged archive"}},
        {"an archive with a byte flipped in its head",
         ShelfHeader() + Record(std::string(1, char(monitor[0] ^ 0x01)) + monitor.substr(1)) +
             Record(other),
         {clockLine},
         {"replicant 1 left out: damaged archive"}},
        {"a length beyond any archive",
         ShelfHeader() + Record(monitor) + Uint32Bytes(0xffffffff) + other,
         {kMonitorLine},
         {"replicant 2 and any after it left out: damaged length"}},
        {"a length of nothing",
         ShelfHeader() + Record(monitor) + Uint32Bytes(0) + Record(other),
         {kMonitorLine},
         {"replicant 2 and any after it left out: damaged length"}},
        {"the last archive cut short",
         ShelfHeader() + Record(monitor) + Record(other).substr(0, 20),
         {kMonitorLine},
         {"replicant 2 left out: the file is cut short"}},
        {"a length cut short",
         ShelfHeader() + Record(monitor) + std::string("\x10\x00", 2),
         {kMonitorLine},
         {"replicant 2 left out: the file is cut short"}},
        {"another kind of file",
         "PNG\r\n" + Record(monitor),
         {},
         {"not a shelf file; every replicant in it is left out"}},
        {"a later version",
         "SHLF" + Uint32Bytes(2) + Record(monitor),
         {},
         {"not a shelf file; every replicant in it is left out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(ShelfPath(home), c.file);
        const Result listed = Shelf({"--list"});
        // Damage is reported on standard error only; listing what is left still counts as success.
        EXPECT_EQ(listed.status, 0);
        std::string expected;
        for (size_t i = 0; i < c.listed.size(); i++)
            expected += std::to_string(i + 1) + " " + c.listed[i] + "\n";
        EXPECT_EQ(listed.out, expected);
        std::string problems;
        for (const std::string& problem : c.problems)
            problems += "shelf: " + ShelfPath(home) + ": " + problem + "\n";
        EXPECT_EQ(listed.err, problems);
    }
}

// A FIFO, a device or a folder at the shelf's path is no shelf: it lists as
// empty with a line that says why, nothing is written there, and nothing
// waits for a FIFO's other end. A FIFO given to --add is refused the same way.
TEST_F(ShelfCommandsTest, AnythingButARegularFileIsNoShelfAndNoArchive) {
    const std::string path = ShelfPath(home);
    const std::string fifo = home.Root() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        // Run inside the loop and not while the table is built, since all three occupy the same
        // path. A failed ASSERT in the lambda leaves only the lambda; the lstat after it then
        // stops the test.
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a link to a device", [&] { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
        {"a folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
    };
    const std::string prefix = "shelf: " + path + ": ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        struct stat before;
        // lstat looks at the link itself, where stat would describe the device behind it.
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        const Result listed = Shelf({"--list"});
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.out, "");
        EXPECT_EQ(listed.err, prefix + "not a regular file; the shelf starts empty\n");
        const Result added = Shelf({"--add", MONITOR_ARCHIVE});
        EXPECT_EQ(added.status, 1);
        // An add meets the path twice and says so twice: first when it reads the shelf, then when
        // it refuses to write it.
        EXPECT_EQ(added.err, prefix + "not a regular file; the shelf starts empty\n" + prefix +
                                 "not a regular file\n");
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        // The mode holds the file type and the inode tells one file from another, so together they
        // reveal a regular file renamed over the path.
        EXPECT_EQ(after.st_mode, before.st_mode) << "the shelf's path was replaced";
        EXPECT_EQ(after.st_ino, before.st_ino);
        // Removes the link and not its target, and frees the path for the next case and for the
        // final check that no shelf was made.
        std::filesystem::remove(path);
    }
    const Result fromFifo = Shelf({"--add", fifo});
    EXPECT_EQ(fromFifo.status, 1);
    EXPECT_EQ(fromFifo.err, "shelf: " + fifo + ": not a regular file\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Dotfile managers keep the shelf elsewhere and link it in: an add replaces
// the file the link names, and the link stays.
TEST_F(ShelfCommandsTest, AnAddThroughALinkReplacesTheFileItNames) {
    const std::string kept = home.Root() + "/kept-shelf";
    WriteFile(kept, ShelfHeader());
    ASSERT_EQ(symlink(kept.c_str(), ShelfPath(home).c_str()), 0);
    const Result added = Shelf({"--add", MONITOR_ARCHIVE});
    ASSERT_EQ(added.status, 0) << added.err;
    // is_symlink doesn't follow the link, so this fails if the new file was renamed over the link
    // itself.
    EXPECT_TRUE(std::filesystem::is_symlink(ShelfPath(home)));
    // The archive's bytes are stored unchanged as one record after the header.
    EXPECT_EQ(ReadFile(kept), ShelfHeader() + Record(ReadFile(MONITOR_ARCHIVE)));
}

TEST_F(ShelfCommandsTest, ListShowsNamesFromTheFileAsPlainText) {
    WriteFile(ShelfPath(home),
              ShelfHeader() + Record(ArchiveBytes("T\x1b[2JView", "app/\x07x\xc3\xa9")));
    // Each byte that isn't printable ASCII becomes one question mark: the escape and the bell give
    // one each, and the two UTF-8 bytes of the accented letter give two. A name from a file thus
    // can't send control sequences to the terminal.
    EXPECT_EQ(Shelf({"--list"}).out, "1 T?[2JView app/?x??\n");
}

} // namespace
