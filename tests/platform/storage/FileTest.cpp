/*
 * Exercises BFile against real files, folders, links, FIFOs and devices, comparing InitCheck, the
 * byte counts of Read and Write, and what is left on disk. FileTest gives each test its own folder
 * under /tmp, with helpers that write and read files without going through BFile. Tests that could
 * hang set an alarm, whose signal ends the process. The device tests publish a RecordingDevice
 * under a /dev path and then open that path through BFile, so what the device recorded shows what
 * BFile passed on.
 */
#include <File.h>
#include <testing/TestDevices.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Owns a temporary folder for one test. Put and Content use the standard streams, so a fault in
// BFile cannot hide itself in the check.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sorvane-file-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    // rm removes a symbolic link itself, not its target, so the links to devices made by the tests
    // do no harm here.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    std::string Path(const char* name) const { return folder + "/" + name; }
    // A missing file reads as an empty string, so a case that expects "" also covers a file that
    // was not created.
    std::string Content(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Put(const std::string& path, const std::string& content) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }

    std::string folder;
};

// A mode is one access value from 0 to 2 combined with flags from 0x100 upwards; they share no
// bits, so B_WRITE_ONLY | B_CREATE_FILE is 1 | 0x200 = 0x201.
TEST_F(FileTest, OpenModesHaveThePlatformsValues) {
    EXPECT_EQ(B_READ_ONLY, 0u);
    EXPECT_EQ(B_WRITE_ONLY, 1u);
    EXPECT_EQ(B_READ_WRITE, 2u);
    EXPECT_EQ(B_FAIL_IF_EXISTS, 0x100u);
    EXPECT_EQ(B_CREATE_FILE, 0x200u);
    EXPECT_EQ(B_ERASE_FILE, 0x400u);
    EXPECT_EQ(B_OPEN_AT_END, 0x800u);
    EXPECT_EQ(B_WRITE_ONLY | B_CREATE_FILE, 0x201u);
}

TEST_F(FileTest, EachOpenModeActsOnTheFileAsItsNameSays) {
    struct Case {
        const char* name;
        bool exists;
        uint32 mode;
        status_t status;
        std::string after; // the file's content after writing "new"
    };
    // The old content has nine bytes. Writing "new" at the start replaces three of them and gives
    // "newer old", at the end it gives "older oldnew", and after an erase only "new" remains. A
    // refused open must leave the nine bytes alone.
    const Case cases[] = {
        {"write-only needs the file", false, B_WRITE_ONLY, B_ENTRY_NOT_FOUND, ""},
        {"create makes a missing file", false, B_WRITE_ONLY | B_CREATE_FILE, B_OK, "new"},
        {"create keeps what follows the bytes written", true, B_WRITE_ONLY | B_CREATE_FILE, B_OK,
         "newer old"},
        {"erase empties the file first", true, B_WRITE_ONLY | B_ERASE_FILE, B_OK, "new"},
        {"open at end appends", true, B_WRITE_ONLY | B_OPEN_AT_END, B_OK, "older oldnew"},
        {"fail if exists refuses an existing file", true,
         B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS, "older old"},
        {"fail if exists creates a missing file", false,
         B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_OK, "new"},
        {"read-write writes from the start", true, B_READ_WRITE, B_OK, "newer old"},
        {"an unknown flag is refused", true, B_WRITE_ONLY | 0x1000, B_BAD_VALUE, "older old"},
        {"access mode 3 is refused", true, 3, B_BAD_VALUE, "older old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Path("file");
        // Clears what the case before left; that this fails when there is no file does not matter.
        unlink(path.c_str());
        if (c.exists)
            Put(path, "older old");
        {
            // The inner scope destroys the BFile before Content reads the path, so the check sees
            // the file after it was closed.
            BFile file(path.c_str(), c.mode);
            ASSERT_EQ(file.InitCheck(), c.status);
            if (c.status == B_OK) {
                EXPECT_EQ(file.Write("new", 3), 3);
            }
        }
        EXPECT_EQ(Content(path), c.after);
    }
}

TEST_F(FileTest, ReadAndWriteMoveBytesAndReportFailuresAsNegativeStatus) {
    std::string path = Path("data");
    Put(path, "0123456789");
    BFile file(path.c_str(), B_READ_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK);
    char buffer[8];
    // The position moves with each read: 4 of the 10 bytes go first, so asking for 8 then yields
    // the 6 left, and the next read yields 0, which means the end and not an error.
    EXPECT_EQ(file.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Read(buffer, 8), 6) << "the rest of the file";
    EXPECT_EQ(file.Read(buffer, 8), 0) << "at the end";
    EXPECT_LT(file.Write("x", 1), 0) << "a read-only file takes no bytes";
    EXPECT_EQ(Content(path), "0123456789");

    BFile unopened;
    EXPECT_EQ(unopened.InitCheck(), B_NO_INIT);
    // Without an open file both calls return the status InitCheck reports, B_NO_INIT, rather than
    // a count.
    EXPECT_EQ(unopened.Read(buffer, 1), B_NO_INIT);
    EXPECT_EQ(unopened.Write("x", 1), B_NO_INIT);
}

TEST_F(FileTest, InitCheckTellsWhyAnOpenFailed) {
    struct Case {
        const char* name;
        std::string path;
        uint32 mode;
        status_t status;
    };
    mkdir(Path("folder").c_str(), 0755);
    Put(Path("plain"), "x");
    // The name of 300 characters exceeds the 255 bytes that common Linux file systems allow in one
    // component. A folder is refused even for reading, where a plain open() would succeed.
    const Case cases[] = {
        {"a missing file", Path("missing"), B_READ_ONLY, B_ENTRY_NOT_FOUND},
        {"a missing folder", Path("missing/file"), B_WRITE_ONLY | B_CREATE_FILE, B_ENTRY_NOT_FOUND},
        {"a file used as a folder", Path("plain/file"), B_READ_ONLY, B_NOT_A_DIRECTORY},
        {"a folder", Path("folder"), B_READ_ONLY, B_IS_A_DIRECTORY},
        {"a folder for writing", Path("folder"), B_WRITE_ONLY, B_IS_A_DIRECTORY},
        {"an empty path", "", B_READ_ONLY, B_BAD_VALUE},
        {"a name too long", Path(std::string(300, 'n').c_str()), B_READ_ONLY, B_NAME_TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BFile file(c.path.c_str(), c.mode);
        EXPECT_EQ(file.InitCheck(), c.status);
    }
    // A null path is answered with the same status as an empty one and is not dereferenced.
    BFile null(nullptr, B_READ_ONLY);
    EXPECT_EQ(null.InitCheck(), B_BAD_VALUE);
}

TEST_F(FileTest, AFileWithoutPermissionIsPermissionDenied) {
    std::string path = Path("secret");
    Put(path, "x");
    chmod(path.c_str(), 0600);
    // mkdtemp makes the folder 0700, which would already stop the other user at the folder;
    // opening it up leaves the file's own mode as the reason for the refusal.
    chmod(folder.c_str(), 0755);
    // Root reads every file, so the open runs as another user in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child needs an alarm of its own, since fork does not pass on a pending one.
        alarm(30);
        // The group is changed before the user, because after setuid the process no longer has the
        // right to call setgid. Exit code 2 means the switch failed, 1 a wrong status from BFile,
        // and 0 success.
        if (geteuid() == 0 &&
            (chown(path.c_str(), 0, 0) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        BFile file(path.c_str(), B_READ_ONLY);
        // _exit ends the child without running the fixture's TearDown or the rest of the test
        // program, which belong to the parent.
        _exit(file.InitCheck() == B_PERMISSION_DENIED ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by its alarm did not exit normally, so a hanging open fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Whatever the path holds, the open returns at once; only a regular file,
// also one a symbolic link names, is a file. A FIFO with nobody at its other
// end would hold an open that waits for ever.
TEST_F(FileTest, OpeningNeverWaitsAndOnlyARegularFileIsAFile) {
    Put(Path("plain"), "x");
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("fifo-with-reader").c_str(), 0600), 0);
    ASSERT_EQ(symlink(Path("plain").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(symlink(Path("fifo").c_str(), Path("link-to-fifo").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", Path("link-to-device").c_str()), 0);
    // O_NONBLOCK lets this open return although nobody writes. The descriptor must stay open
    // through the loop, since it is what makes the write-only open of this FIFO succeed.
    const int reader = open(Path("fifo-with-reader").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Status and isFile are separate answers: FIFOs and devices can open with B_OK and still not
    // be files. Opening a FIFO for writing without waiting fails when it has no reader, which is
    // expected as B_DEV_NOT_READY.
    struct Case {
        const char* name;
        std::string path;
        uint32 mode;
        status_t status;
        bool isFile;
    } cases[] = {
        {"a regular file", Path("plain"), B_READ_ONLY, B_OK, true},
        {"a link to a regular file", Path("link"), B_WRITE_ONLY | B_CREATE_FILE, B_OK, true},
        {"a FIFO nobody writes to", Path("fifo"), B_READ_ONLY, B_OK, false},
        {"a link to that FIFO", Path("link-to-fifo"), B_READ_ONLY, B_OK, false},
        {"a FIFO nobody reads, for writing", Path("fifo"), B_WRITE_ONLY | B_CREATE_FILE,
         B_DEV_NOT_READY, false},
        {"a FIFO with a reader, for writing", Path("fifo-with-reader"),
         B_WRITE_ONLY | B_CREATE_FILE, B_OK, false},
        {"a link to a device", Path("link-to-device"), B_READ_ONLY, B_OK, false},
        {"a device", "/dev/null", B_READ_WRITE, B_OK, false},
    };
    // A wait in an open ends the test here rather than at the test's time
    // limit.
    alarm(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BFile file(c.path.c_str(), c.mode);
        EXPECT_EQ(file.InitCheck(), c.status);
        EXPECT_EQ(file.IsFile(), c.isFile);
    }
    // Cancels the alarm, which would otherwise end the process during a later test.
    alarm(0);
    close(reader);
    EXPECT_FALSE(BFile().IsFile());
}

// Opening never waits, but reading a FIFO still does: the reader gets what
// the writer sends later, not an error for the empty moment before.
TEST_F(FileTest, AReadOfAFifoWaitsForItsWriterAsAlways) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    alarm(30);
    // The reading side has to be open first: the blocking open for writing below returns at once
    // only because a reader exists.
    BFile file(Path("fifo").c_str(), B_READ_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK);
    const int writer = open(Path("fifo").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // The delay makes it likely that Read starts while the FIFO is empty but has a writer, the
    // moment in which a non-blocking descriptor would report an error.
    std::thread later([writer] {
        usleep(200 * 1000);
        EXPECT_EQ(write(writer, "ab", 2), 2);
    });
    char buffer[4];
    // Four bytes are asked for and two arrive, because a read from a FIFO returns what is there
    // instead of filling the buffer.
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 2);
    later.join();
    // Closed only after the read; with no writer left, an empty FIFO reads as its end, 0 bytes.
    close(writer);
    alarm(0);
}

// A device that records what the platform hands it.
class RecordingDevice : public BPrivate::Testing::TestDevice {
public:
    status_t Open(uint32 mode) override {
        openMode = mode;
        return openStatus;
    }
    ssize_t Read(int64 position, void* buffer, size_t size) override {
        // Positions are collected as text with a space after each, so one string comparison checks
        // both their values and their order.
        positions += std::to_string(position) + " ";
        memset(buffer, 'd', size);
        return static_cast<ssize_t>(size);
    }
    void Close() override { closes++; }

    status_t openStatus = B_OK;
    // Starts at a value no open here passes. B_READ_ONLY is 0, so a start of 0 would not show
    // whether Open was called.
    uint32 openMode = 0xffff;
    std::string positions;
    int closes = 0;
};

TEST_F(FileTest, APublishedPathOpensItsDeviceInsteadOfAFile) {
    // Declared before the BFile objects and so destroyed after them, which keeps the device alive
    // for as long as a file may call it.
    RecordingDevice device;
    ASSERT_EQ(BPrivate::Testing::PublishTestDevice("/dev/test/recording", &device), B_OK);
    {
        BFile file("/dev/test/recording", B_READ_ONLY);
        ASSERT_EQ(file.InitCheck(), B_OK);
        EXPECT_EQ(device.openMode, B_READ_ONLY);
        char buffer[16];
        // Reads of 3, 16 and 1 bytes start at 0, 0 + 3 = 3 and 3 + 16 = 19, which is the "0 3 19 "
        // expected below.
        EXPECT_EQ(file.Read(buffer, 3), 3);
        EXPECT_EQ(file.Read(buffer, 16), 16);
        EXPECT_EQ(file.Read(buffer, 1), 1);
        EXPECT_EQ(device.positions, "0 3 19 ") << "the device is told the caller's position";
        EXPECT_EQ(file.Write("x", 1), B_NOT_ALLOWED);
    }
    EXPECT_EQ(device.closes, 1) << "deleting the file closes the device";

    // The device stays published, so the next open still reaches it and gets this status back.
    device.openStatus = B_BUSY;
    BFile busy("/dev/test/recording", B_READ_ONLY);
    EXPECT_EQ(busy.InitCheck(), B_BUSY) << "the driver's answer is the open's status";
    EXPECT_EQ(device.closes, 1) << "a refused open is not closed";

    BPrivate::Testing::UnpublishTestDevice("/dev/test/recording");
    // Once unpublished, the path is looked up as an ordinary one, and the system has no such
    // entry.
    BFile gone("/dev/test/recording", B_READ_ONLY);
    EXPECT_EQ(gone.InitCheck(), B_ENTRY_NOT_FOUND);
}

// Publishing does not claim all of /dev: other paths there reach the real device, here one that
// accepts any write and reads as empty.
TEST_F(FileTest, PathsUnderDevThatNobodyPublishesAreTheSystemsFiles) {
    BFile null("/dev/null", B_READ_WRITE);
    ASSERT_EQ(null.InitCheck(), B_OK);
    EXPECT_EQ(null.Write("abc", 3), 3);
    char buffer[4];
    EXPECT_EQ(null.Read(buffer, sizeof(buffer)), 0);
}

TEST_F(FileTest, OnlyPathsUnderDevCanBePublished) {
    RecordingDevice device;
    // The device is valid here and the path is valid in the next call, so each refusal has a
    // single cause.
    EXPECT_EQ(BPrivate::Testing::PublishTestDevice("/tmp/device", &device), B_BAD_VALUE);
    EXPECT_EQ(BPrivate::Testing::PublishTestDevice("/dev/x", nullptr), B_BAD_VALUE);
}

} // namespace
