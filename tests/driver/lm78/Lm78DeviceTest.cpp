/*
 * Opens the device through BFile and Mlm78 as a client program does, with LM78_SOURCE choosing
 * what stands behind it. The fixture gives a test its own temporary folder for the report file and
 * the lock, and a test then changes that file or the environment around its opens and reads.
 * Questions of who may hold the device need a second process, so a child opens it, says so over a
 * descriptor, and the parent tries its own open only after that. Environment variables belong to
 * the whole process, so they must be set before the open they are meant for, and the fixture
 * clears them after the test.
 */
#include "ChildProcess.h"
#include "TempFolder.h"

#include "../../sensor/ReportText.h"

#include <DeviceAccess.h>
#include <File.h>
#include <Mlm78.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace {

// The test on the holder's name spells this path out in its expected message, so the two must
// change together.
constexpr const char* kDevice = "/dev/misc/lm78";

// Makes a single Read of at most size bytes, so longer text comes back cut. Tests rely on that to
// ask for just the first 5 bytes.
std::string ReadAll(BFile& file, size_t size = 4096) {
    std::string buffer(size, '\0');
    ssize_t length = file.Read(buffer.data(), size);
    // Cast without the check, a negative status would become a huge count, and substr would then
    // return the whole buffer of zero bytes as if it had been read.
    return length < 0 ? std::string("<error>") : buffer.substr(0, static_cast<size_t>(length));
}

// A child's body that opens the device opens times, as a process that only
// looks if asked, says so on its ready descriptor and waits to be killed.
std::function<int(int)> HoldTheDevice(bool lookOnly, int opens = 1) {
    // Captures by value, since the returned function outlives this call's arguments.
    return [=](int readyFd) {
        // Comes before the first open, so that every open below is made as a look.
        if (lookOnly)
            open_devices_look_only();
        // Keeps each BFile alive. One that went out of scope in the loop would close the device
        // before the parent has made its checks.
        std::vector<std::unique_ptr<BFile>> devices;
        for (int i = 0; i < opens; i++) {
            devices.push_back(std::make_unique<BFile>(kDevice, B_READ_ONLY));
            if (devices.back()->InitCheck() != B_OK)
                return 3;
        }
        // Written only after all opens have succeeded, so a parent that sees the byte knows the
        // device is open. The return values 3 and 4 tell a failed open from a failed write.
        if (write(readyFd, "!", 1) != 1)
            return 4;
        // pause returns after a handled signal, hence the loop. The function never returns from
        // here, so the devices stay open until the process ends.
        for (;;)
            pause();
    };
}

// googletest builds a new fixture object for each test, so each one starts with a fresh folder, a
// typical report and a lock folder that no other process uses.
class Lm78DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Mode 0700 matters: a runtime folder that others may write to is passed over, and the
        // lock would then land outside this test's folder.
        setenv("XDG_RUNTIME_DIR", folder.MakeFolder("runtime", 0700).c_str(), 1);
        reportPath = folder.Write("report", TypicalReport());
        UseSource("file:" + reportPath);
        // Two tests point TMPDIR at their own folder. A null result leaves the optional empty,
        // which tells TearDown to unset the variable again.
        if (const char* temporary = getenv("TMPDIR"))
            savedTemporary = temporary;
    }
    // Runs after a failed assertion too, so a test that stops halfway does not leave its source or
    // folders to the next one. Only TMPDIR gets its earlier value back.
    void TearDown() override {
        unsetenv("LM78_SOURCE");
        unsetenv("XDG_RUNTIME_DIR");
        if (savedTemporary)
            setenv("TMPDIR", savedTemporary->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Replaces the source that SetUp chose. Tests call it before they open the device.
    void UseSource(const std::string& source) { setenv("LM78_SOURCE", source.c_str(), 1); }

    TempFolder folder;
    std::string reportPath;
    // Empty if TMPDIR was unset, which is not the same as set to an empty string.
    std::optional<std::string> savedTemporary;
};

// The text has control bytes and no final newline, and must come back byte for byte. It does end
// in a colon and a number, which is what a report file needs to be accepted at open.
TEST_F(Lm78DeviceTest, FileSourceServesTheFileAsItStands) {
    const std::string malformed = "not a report: at all\n\x01\x02 ::: 12";
    folder.Write("report", malformed);
    BFile device(kDevice, B_READ_ONLY);
    ASSERT_EQ(device.InitCheck(), B_OK);
    EXPECT_EQ(ReadAll(device), malformed);
}

// With an ordinary file position the second read of 5 bytes would return bytes 5 to 9. Here it
// must return bytes 0 to 4 again.
TEST_F(Lm78DeviceTest, EveryReadStartsAtTheFirstByte) {
    BFile device(kDevice, B_READ_ONLY);
    ASSERT_EQ(device.InitCheck(), B_OK);
    const std::string report = TypicalReport();
    EXPECT_EQ(ReadAll(device, 5), report.substr(0, 5)) << "a read of n bytes gets the first n";
    EXPECT_EQ(ReadAll(device, 5), report.substr(0, 5));
    EXPECT_EQ(ReadAll(device), report) << "the file position plays no part";
    EXPECT_EQ(ReadAll(device), report);
}

// The device stays open throughout, so the new text and the failure must both come from looking at
// the path again at read time.
TEST_F(Lm78DeviceTest, FileSourcePicksUpAChangedFile) {
    BFile device(kDevice, B_READ_ONLY);
    ASSERT_EQ(device.InitCheck(), B_OK);
    EXPECT_EQ(ReadAll(device), TypicalReport());
    folder.Write("report", "changed: 1\n");
    EXPECT_EQ(ReadAll(device), "changed: 1\n");
    unlink(reportPath.c_str());
    char buffer[16];
    EXPECT_EQ(device.Read(buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND)
        << "a report file that went away fails the read";
}

// What a read of the device gives: the report, or the failure's status.
std::string ReadResult(BFile& device) {
    char buffer[4096];
    const ssize_t length = device.Read(buffer, sizeof(buffer));
    // A length of zero gives an empty string, so an emptied file stays distinct from a failed
    // read, which gives "status" and the code.
    return length < 0 ? "status " + std::to_string(length)
                      : std::string(buffer, static_cast<size_t>(length));
}

// Each case opens the device on a good report, changes what the path holds, reads twice, then
// restores a report and reads once more. A descriptor kept from the open would fail here: after a
// rename or unlink it still refers to the old file.
TEST_F(Lm78DeviceTest, EachReadServesWhatTheReportPathHoldsThen) {
    const std::string next = "next: 2\n";
    const auto status = [](status_t code) { return "status " + std::to_string(code); };
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string expected;
        bool asRootToo;
    };
    const Case cases[] = {
        {"a new file renamed over it",
         [&] { rename(folder.Write("new", next).c_str(), reportPath.c_str()); }, next, true},
        {"a link to another report renamed over it",
         [&] {
             // The link is made under another name and renamed into place, because symlink fails
             // if the path exists. rename replaces the path itself in one step.
             symlink(folder.Write("other", next).c_str(), folder.Child("link").c_str());
             rename(folder.Child("link").c_str(), reportPath.c_str());
         },
         next, true},
        {"removed and written anew",
         [&] {
             unlink(reportPath.c_str());
             folder.Write("report", next);
         },
         next, true},
        {"cut to nothing", [&] { truncate(reportPath.c_str(), 0); }, "", true},
        {"replaced by a folder",
         [&] {
             unlink(reportPath.c_str());
             mkdir(reportPath.c_str(), 0700);
         },
         status(B_IS_A_DIRECTORY), true},
        {"replaced by a FIFO nobody writes",
         [&] {
             // Opening a FIFO for reading normally blocks until a writer comes. The expected
             // result is an empty read, so a driver that waited would hang this test.
             unlink(reportPath.c_str());
             mkfifo(reportPath.c_str(), 0600);
         },
         "", true},
        // Root reads whatever the mode says.
        {"made unreadable", [&] { chmod(reportPath.c_str(), 0); }, status(B_PERMISSION_DENIED),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.asRootToo && geteuid() == 0)
            continue;
        // Removes a file, folder, FIFO or link alike and does not mind an absent path. Starting
        // from a new file also gets rid of a mode that an earlier case changed.
        std::filesystem::remove_all(reportPath);
        folder.Write("report", TypicalReport());
        BFile device(kDevice, B_READ_ONLY);
        ASSERT_EQ(device.InitCheck(), B_OK);
        EXPECT_EQ(ReadResult(device), TypicalReport());
        c.change();
        EXPECT_EQ(ReadResult(device), c.expected);
        EXPECT_EQ(ReadResult(device), c.expected) << "the second read after the change";
        // Needed before the rename, which cannot put a file over a folder. The device is still
        // open, so the last read shows that an earlier failure does not stick to it.
        std::filesystem::remove_all(reportPath);
        rename(folder.Write("new", TypicalReport()).c_str(), reportPath.c_str());
        EXPECT_EQ(ReadResult(device), TypicalReport()) << "a report back in its place";
    }
}

// The reader is opened once per case and updated several times, so a new temperature can only
// arrive through the open device.
TEST_F(Lm78DeviceTest, AReaderSeesEachNewReportThroughTheDriver) {
    struct Case {
        const char* name;
        std::function<void(const std::string& report)> replace;
    };
    const Case cases[] = {
        {"the file written anew in place",
         [&](const std::string& report) { folder.Write("report", report); }},
        {"a new file renamed over it",
         [&](const std::string& report) {
             rename(folder.Write("new", report).c_str(), reportPath.c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves 45 degrees in the file, while the first check below expects the
        // 40 of the typical report.
        folder.Write("report", TypicalReport());
        Mlm78 reader;
        ASSERT_EQ(reader.InitCheck(), B_OK);
        reader.Update();
        EXPECT_EQ(reader.temps[0], 40);
        // Two changes in a row show that the refresh is not a single event. Both values have two
        // digits, so the second report is as long as the first and its size does not give the
        // change away.
        for (int degrees : {44, 45}) {
            // The eleventh of the fifteen values is the one that reaches temps[0]; the others stay
            // fixed.
            c.replace(ReportText({"125", "125", "125", "187", "200", "37", "45", "125", "282", "30",
                                  std::to_string(degrees), "50", "135", "225", "255"}));
            reader.Update();
            EXPECT_EQ(reader.temps[0], degrees);
        }
    }
}

// "none" is a valid choice and stays silent. A value that cannot be used gives the same status but
// also one line that quotes it and lists the accepted forms.
TEST_F(Lm78DeviceTest, SourcesWithoutADeviceFailToOpenAsMissing) {
    struct Case {
        const char* name;
        std::string source;
        bool complains; // a line on standard error naming the value
    };
    const Case cases[] = {
        {"none", "none", false},
        {"an empty file name", "file:", true},
        {"an unknown source", "chip-of-my-dreams", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseSource(c.source);
        ::testing::internal::CaptureStderr();
        // The open itself writes the complaint, so the capture has to start before this
        // constructor and end right after it.
        BFile device(kDevice, B_READ_ONLY);
        std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(device.InitCheck(), B_ENTRY_NOT_FOUND);
        if (c.complains) {
            EXPECT_NE(error.find("\"" + c.source + "\""), std::string::npos) << error;
            EXPECT_NE(error.find("auto, simulated, file:PATH or none"), std::string::npos);
            EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        } else {
            EXPECT_EQ(error, "");
        }
    }
}

TEST_F(Lm78DeviceTest, TheDeviceIsReadOnly) {
    // The third mode only asks to read, but its erase flag would empty the file, so it must be
    // refused as well.
    const uint32 modes[] = {B_WRITE_ONLY, B_READ_WRITE, B_READ_ONLY | B_ERASE_FILE,
                            B_WRITE_ONLY | B_CREATE_FILE};
    for (uint32 mode : modes) {
        SCOPED_TRACE(mode);
        BFile device(kDevice, mode);
        EXPECT_EQ(device.InitCheck(), B_NOT_ALLOWED);
    }
    BFile device(kDevice, B_READ_ONLY);
    ASSERT_EQ(device.InitCheck(), B_OK);
    EXPECT_EQ(device.Write("x", 1), B_NOT_ALLOWED);
}

// An fcntl record lock alone would not pass this test, because such locks never conflict within
// one process.
TEST_F(Lm78DeviceTest, ASecondOpenInTheSameProcessIsBusyUntilTheFirstCloses) {
    auto first = std::make_unique<BFile>(kDevice, B_READ_ONLY);
    ASSERT_EQ(first->InitCheck(), B_OK);
    BFile second(kDevice, B_READ_ONLY);
    EXPECT_EQ(second.InitCheck(), B_BUSY);
    first.reset();
    // The refused BFile is still in scope, so this open also shows that a failed open holds
    // nothing.
    BFile third(kDevice, B_READ_ONLY);
    EXPECT_EQ(third.InitCheck(), B_OK);
}

TEST_F(Lm78DeviceTest, AnotherProcessHoldingTheDeviceMakesItBusyUntilItDies) {
    ChildProcess holder(HoldTheDevice(false));
    ASSERT_TRUE(holder.Started());
    ASSERT_TRUE(holder.WaitReady(10000)) << "the child did not open the device";
    {
        BFile device(kDevice, B_READ_ONLY);
        EXPECT_EQ(device.InitCheck(), B_BUSY);
    }
    // The child sits in pause and never closes its device, so the device must come free through
    // the end of the process alone.
    holder.Kill();
    BFile device(kDevice, B_READ_ONLY);
    EXPECT_EQ(device.InitCheck(), B_OK);
}

// What a program that finds the report file unfit learns: the device is there
// but cannot serve, and one line on standard error gives the file and why.
TEST_F(Lm78DeviceTest, AReportFileThatCannotServeIsRefusedWithItsPathAndReason) {
    struct Case {
        const char* name;
        std::function<std::string()> make; // the path LM78_SOURCE names
        const char* reason;
        bool asRootToo;
    };
    const Case cases[] = {
        {"missing", [&] { return folder.Child("absent"); }, "no such file or directory", true},
        {"missing, its name holding an escape", [&] { return folder.Child("ab\x1b[2Jsent"); },
         "no such file or directory", true},
        {"unreadable",
         [&] {
             const std::string path = folder.Write("locked", TypicalReport());
             chmod(path.c_str(), 0);
             return path;
         },
         "permission denied", false},
        {"a folder", [&] { return folder.MakeFolder("a-folder", 0700); }, "is a directory", true},
        {"a FIFO",
         [&] {
             const std::string path = folder.Child("fifo");
             mkfifo(path.c_str(), 0600);
             return path;
         },
         "not a regular file", true},
        {"a word", [&] { return folder.Write("hello", "hello\n"); }, "holds no number", true},
        {"empty", [&] { return folder.Write("empty", ""); }, "holds no number", true},
        {"labels without numbers", [&] { return folder.Write("labels", "IN0: x\nIN1: -\n::\n"); },
         "holds no number", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.asRootToo && geteuid() == 0)
            continue;
        // Creates what the case needs and returns its path. It runs after the root check, so a
        // skipped case leaves nothing behind.
        const std::string path = c.make();
        UseSource("file:" + path);
        // The message shows the escape byte as the four characters \x1b, so the expected path
        // needs the same change. No case puts more than one such byte in its name.
        std::string shown = path;
        if (const size_t escape = shown.find('\x1b'); escape != std::string::npos)
            shown.replace(escape, 1, "\\x1b");
        // Both opens must fail, but only the first may print. Each case has a path of its own, so
        // its first open is a new cause even though earlier cases have already printed theirs.
        for (int open = 0; open < 2; open++) {
            ::testing::internal::CaptureStderr();
            Mlm78 reader;
            const std::string error = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(reader.InitCheck(), B_DEV_NOT_READY);
            if (open == 0) {
                // rfind from position 0 can only match at the start, which makes this a prefix
                // test. What follows the reason is left open.
                EXPECT_EQ(
                    error.rfind("lm78_device_test: report file " + shown + ": " + c.reason, 0), 0u)
                    << error;
                EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
            } else {
                EXPECT_EQ(error, "") << "the same cause is said once";
            }
        }
    }
}

TEST_F(Lm78DeviceTest, AnyNumberAfterALabelMakesAReportFileFitToServe) {
    // The accepted forms are wide: the word none in place of a number, a value on the next line, a
    // sign with no leading digit, no space after the colon, trailing words, and lines without a
    // label. "IN0: x", by contrast, is refused in the test above.
    const char* reports[] = {"TEMP0: 40\n",      "a: none\n",   "IN0:\n  12\n",
                             "odd text\nx: -.5", "x:+7 and so", "hello\nx: 1"};
    for (const char* report : reports) {
        SCOPED_TRACE(report);
        folder.Write("report", report);
        ::testing::internal::CaptureStderr();
        BFile device(kDevice, B_READ_ONLY);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(device.InitCheck(), B_OK);
        EXPECT_EQ(ReadAll(device), report);
    }
}

// The holder's name comes from outside: it is printed escaped.
TEST_F(Lm78DeviceTest, AnOpenRefusedForTheHolderNamesIt) {
    const auto hold = HoldTheDevice(false);
    // The child takes its name before it opens the device, so the name is in place when the parent
    // is refused. Linux keeps at most 15 bytes of it, and this one has 8.
    ChildProcess holder([&hold](int readyFd) {
        return prctl(PR_SET_NAME, "held\x1b[2J") == 0 ? hold(readyFd) : 5;
    });
    ASSERT_TRUE(holder.Started());
    ASSERT_TRUE(holder.WaitReady(10000)) << "the child did not open the device";
    ::testing::internal::CaptureStderr();
    BFile device(kDevice, B_READ_ONLY);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(device.InitCheck(), B_BUSY);
    // Compares the whole line, so nothing may be added to it. The escape byte turns into four
    // characters, and the 8-byte name prints as 11.
    EXPECT_EQ(error, "lm78_device_test: /dev/misc/lm78: device already in use by process " +
                         std::to_string(holder.Pid()) + " (held\\x1b[2J)\n");
}

// A process that only looks (the lm78 tool) reads beside the holder, and a
// program that opens the device while it looks is not refused.
TEST_F(Lm78DeviceTest, AProcessThatOnlyLooksNeitherIsRefusedNorRefusesAnyone) {
    // Reads once and sends the report to the parent, so the parent can check the content as well
    // as the success. A short write counts as failure.
    const auto lookOnce = [](int readyFd) {
        open_devices_look_only();
        BFile device(kDevice, B_READ_ONLY);
        if (device.InitCheck() != B_OK)
            return 3;
        char buffer[4096];
        const ssize_t length = device.Read(buffer, sizeof(buffer));
        if (length <= 0 || write(readyFd, buffer, size_t(length)) != length)
            return 4;
        return 0;
    };
    {
        // Held by this process until the end of the block, so the child's look really happens
        // beside a holder. It must be closed before the second half opens the device again.
        BFile held(kDevice, B_READ_ONLY);
        ASSERT_EQ(held.InitCheck(), B_OK);
        ChildProcess looker(lookOnce);
        ASSERT_TRUE(looker.Started());
        EXPECT_EQ(looker.Message(10000), TypicalReport());
        EXPECT_EQ(looker.Wait(10000), 0) << "a look beside the holder was refused";
    }
    // Now the looker comes first and keeps two looks open while this process opens the device for
    // use.
    ChildProcess looker(HoldTheDevice(true, 2));
    ASSERT_TRUE(looker.Started());
    ASSERT_TRUE(looker.WaitReady(10000)) << "two looks in one process were refused";
    BFile device(kDevice, B_READ_ONLY);
    EXPECT_EQ(device.InitCheck(), B_OK) << "a look kept the device from its user";
    BFile second(kDevice, B_READ_ONLY);
    EXPECT_EQ(second.InitCheck(), B_BUSY) << "the user's own open still holds it";
}

// Opening the device twice would harm nothing, but a false stop alert keeps
// the user from running the monitor: a runtime folder that others control is
// passed over, and every process then meets in the user's own folder.
TEST_F(Lm78DeviceTest, ALockFolderOthersControlIsPassedOver) {
    struct Case {
        const char* name;
        std::string folder;
    };
    std::string foreign = folder.MakeFolder("foreign", 0700);
    // As root, hand a folder to another user; otherwise "/" is one.
    if (geteuid() == 0)
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    else
        foreign = "/";
    const Case cases[] = {
        {"a folder of another user", foreign},
        {"a folder others may write to", folder.MakeFolder("open", 0777)},
        {"a link to the user's folder",
         [&] {
             // Built while the table is filled in. The folder behind the link is itself
             // acceptable, so only the link can be the reason to pass it over.
             std::string link = folder.Child("link");
             symlink(folder.Child("runtime").c_str(), link.c_str());
             return link;
         }()},
        // Each process would resolve it from a working folder of its own.
        {"a relative path to the user's folder",
         std::filesystem::relative(folder.Child("runtime")).string()},
    };
    // Puts the fallback folder inside the test's own folder, where its path can be predicted.
    setenv("TMPDIR", folder.Path().c_str(), 1);
    const std::string lock =
        folder.Child("sorvane-" + std::to_string(geteuid())) + "/sorvane-lm78.lock";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("XDG_RUNTIME_DIR", c.folder.c_str(), 1);
        BFile device(kDevice, B_READ_ONLY);
        EXPECT_EQ(device.InitCheck(), B_OK);
        EXPECT_TRUE(std::filesystem::exists(lock));
        // The second open stands for a process with no runtime folder. It is busy only if the
        // first open took its lock in the same fallback folder.
        unsetenv("XDG_RUNTIME_DIR");
        BFile second(kDevice, B_READ_ONLY);
        EXPECT_EQ(second.InitCheck(), B_BUSY)
            << "a process without a runtime folder locks elsewhere";
    }
}

TEST_F(Lm78DeviceTest, WithoutARuntimeFolderTheLockLivesInAPrivateFolder) {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", folder.Path().c_str(), 1);
    auto first = std::make_unique<BFile>(kDevice, B_READ_ONLY);
    ASSERT_EQ(first->InitCheck(), B_OK);
    BFile second(kDevice, B_READ_ONLY);
    EXPECT_EQ(second.InitCheck(), B_BUSY);
    struct stat info;
    std::string fallback = folder.Child("sorvane-" + std::to_string(geteuid()));
    // lstat does not follow links, so a link to a folder would fail the check for a directory.
    ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask 077 covers all rights of group and others: 0700 leaves 0, while 0755 would leave
    // 055.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(Lm78DeviceTest, SimulatedChipGivesPlausibleReadings) {
    UseSource("simulated");
    BFile device(kDevice, B_READ_ONLY);
    ASSERT_EQ(device.InitCheck(), B_OK);
    const std::string report = ReadAll(device);
    // regex_match must cover the whole text, so an extra, missing or reordered line fails. FAN2
    // has to be the missing marker.
    EXPECT_TRUE(std::regex_match(report, std::regex("lm78 [0-9]+\n(IN[0-8]: -?[0-9]+\n){9}"
                                                    "(TEMP[0-2]: -?[0-9]+\n){3}"
                                                    "(FAN[0-1]: -?[0-9]+\n){2}"
                                                    "FAN2: none\n")))
        << report;
    // Mlm78 opens the device itself and would find it busy while this BFile still holds it.
    device.Unset();

    Mlm78 reader;
    ASSERT_EQ(reader.InitCheck(), B_OK);
    reader.Update();
    for (int32 degrees : reader.temps) {
        EXPECT_GE(degrees, 30);
        EXPECT_LE(degrees, 55);
    }
    for (int fan = 0; fan < 2; fan++) {
        EXPECT_GE(reader.fans[fan], 2500);
        EXPECT_LE(reader.fans[fan], 4000);
    }
    // The "none" on the FAN2 line arrives as -1, the reader's value for no fan.
    EXPECT_EQ(reader.fans[2], -1);
    // The indexes are places in the reader's array. The tolerance is about 4 percent of each
    // supply voltage.
    EXPECT_NEAR(reader.volts[3], 12, 0.5);
    EXPECT_NEAR(reader.volts[2], 5, 0.2);
    EXPECT_NEAR(reader.volts[4], -12, 0.5);
    EXPECT_NEAR(reader.volts[5], -5, 0.2);
}

TEST_F(Lm78DeviceTest, SourcesPathDescribesTheSource) {
    struct Case {
        std::string source;
        const char* description;
    };
    const Case cases[] = {
        {"file:" + reportPath, "source: the report file "},
        {"simulated", "source: a simulated chip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        UseSource(c.source);
        BFile sources("/dev/misc/lm78-sources", B_READ_ONLY);
        ASSERT_EQ(sources.InitCheck(), B_OK);
        EXPECT_EQ(ReadAll(sources).rfind(c.description, 0), 0u);
        // Unlike the device, this path keeps a position, so a program that reads until it gets
        // nothing comes to an end.
        EXPECT_EQ(ReadAll(sources), "") << "the description reads like a file";
    }
}

} // namespace
