/*
 * Runs the lm78 tool as a child process and compares its exit status, standard output and standard
 * error with what each mode must give. The fixture puts the source in LM78_SOURCE in the test's
 * own environment, and the child inherits it, so a test has to set its source before it calls
 * RunTool. RunTool gathers both streams into a ToolRun, over a pipe or a pseudo-terminal, and the
 * expectations read that.
 */
#include "../../driver/lm78/TempFolder.h"
#include "../../sensor/ReportText.h"

#include <File.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <vector>

extern char** environ;

namespace {

// The status stays -1 when the tool could not be started or was ended by a signal; no exit status
// can be -1, so a test cannot mistake it for one.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A pseudo-terminal in raw mode, as the tool's standard output on a terminal:
// its master side in fds[0], its terminal in fds[1].
bool OpenTerminal(int (&fds)[2]) {
    // O_NOCTTY keeps this from becoming the test's controlling terminal. O_CLOEXEC keeps these
    // descriptors out of the tool, which gets only the copies made by dup2.
    fds[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fds[0] < 0 || grantpt(fds[0]) != 0 || unlockpt(fds[0]) != 0)
        return false;
    fds[1] = open(ptsname(fds[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw;
    if (fds[1] < 0 || tcgetattr(fds[1], &raw) != 0)
        return false;
    // Without raw mode the terminal would turn each \n into \r\n, and the output could not be
    // compared byte for byte.
    cfmakeraw(&raw);
    return tcsetattr(fds[1], TCSANOW, &raw) == 0;
}

// Runs the tool with args, collecting its output, for at most 30 seconds; a
// tool that takes longer is killed by its pid. Its standard output is a pipe,
// or with onTerminal a terminal.
ToolRun RunTool(const std::vector<std::string>& args, bool onTerminal = false) {
    ToolRun run;
    int out[2], err[2];
    if ((onTerminal ? !OpenTerminal(out) : pipe(out) != 0) || pipe(err) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    // The pointers borrow from args, which outlives the spawn; the list must end with a null
    // pointer.
    std::vector<char*> argv = {const_cast<char*>(LM78_TOOL)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, LM78_TOOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The write ends must be closed here before reading, or the streams would never end while this
    // process still held them.
    close(out[1]);
    close(err[1]);
    if (spawned == 0) {
        // Both streams are watched together, so the tool cannot block on a full pipe while the
        // test waits on the other.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        std::string* texts[2] = {&run.out, &run.err};
        int open = 2;
        while (open > 0 && poll(fds, 2, 30000) > 0) {
            for (int i = 0; i < 2; i++) {
                // A hang-up can arrive without POLLIN, so any event leads to a read, which then
                // finds the end.
                if (fds[i].revents == 0)
                    continue;
                char buffer[4096];
                ssize_t length = read(fds[i].fd, buffer, sizeof(buffer));
                if (length > 0) {
                    texts[i]->append(buffer, static_cast<size_t>(length));
                } else {
                    // A pipe ends with a read of 0, a terminal with a failed read once its other
                    // side is closed. poll skips a negative descriptor; the real one is still in
                    // out or err and is closed at the end.
                    fds[i].fd = -1;
                    open--;
                }
            }
        }
        // A stream still open means poll timed out or failed. The kill has to come before waitpid,
        // which would otherwise wait for as long as the tool runs.
        if (open > 0)
            kill(pid, SIGKILL);
        int status;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
    }
    close(out[0]);
    close(err[0]);
    return run;
}

class Lm78ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", folder.MakeFolder("runtime", 0700).c_str(), 1);
        UseReport(TypicalReport());
    }
    void TearDown() override {
        // The environment belongs to the whole test process, so a value left here would reach the
        // tests that follow.
        unsetenv("LM78_SOURCE");
        unsetenv("XDG_RUNTIME_DIR");
    }
    void UseReport(const std::string& report) {
        // setenv copies the text, so the temporary string may go afterwards.
        setenv("LM78_SOURCE", ("file:" + folder.Write("report", report)).c_str(), 1);
    }

    TempFolder folder;
};

TEST_F(Lm78ToolTest, ByDefaultPrintsTheReportAsTheDeviceServesIt) {
    // One number instead of fifteen and no final newline: the tool must neither reject, complete
    // nor reformat the text.
    const std::string malformed = "odd: 7 report\nwithout fifteen values";
    UseReport(malformed);
    ToolRun run = RunTool({});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, malformed);
    EXPECT_EQ(run.err, "");
}

TEST_F(Lm78ToolTest, ReadingsPrintsTheConvertedValuesOfOneUpdate) {
    ToolRun run = RunTool({"--readings"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Nine volts, three temperatures and three fans make up the fifteen values. They are compared
    // as text, so a change in the printed digits fails too.
    EXPECT_EQ(run.out, "volts 2 2 4.99664021 12.1280003 -12.0081997 -4.99700022 5 2 3\n"
                       "temps 40 30 50\n"
                       "fans 5000 3000 -1\n");
}

TEST_F(Lm78ToolTest, ExplainNamesTheSource) {
    ToolRun run = RunTool({"--explain"});
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind from position 0 gives 0 only if the text begins with these words; the path after them
    // varies.
    EXPECT_EQ(run.out.rfind("source: the report file ", 0), 0u) << run.out;
}

TEST_F(Lm78ToolTest, ADeviceThatCannotOpenIsOneErrorLineAndExitStatusOne) {
    const std::string missing = folder.Child("absent");
    struct Case {
        const char* name;
        std::string source;
        std::string error;
    };
    const Case cases[] = {
        {"no source", "none", "lm78: /dev/misc/lm78: no such file or directory\n"},
        {"a missing report file", "file:" + missing,
         "lm78: report file " + missing + ": no such file or directory\n"},
        {"a report file of a word", "file:" + folder.Write("hello", "hello"),
         "lm78: report file " + folder.Child("hello") +
             ": holds no number (a report has lines of a label, a colon and a number)\n"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"--readings"},
              std::vector<std::string>{"--explain"}}) {
            SCOPED_TRACE(std::string(c.name) + (args.empty() ? "" : ", " + args[0]));
            setenv("LM78_SOURCE", c.source.c_str(), 1);
            ToolRun run = RunTool(args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.error);
        }
    }
}

TEST_F(Lm78ToolTest, AnEmptySourceIsTheSameAsUnset) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--explain"}}) {
        SCOPED_TRACE(args.empty() ? "report" : args[0]);
        // What an unset source gives depends on the machine, so the two runs are compared with
        // each other, even if both fail.
        unsetenv("LM78_SOURCE");
        const ToolRun unset = RunTool(args);
        setenv("LM78_SOURCE", "", 1);
        const ToolRun empty = RunTool(args);
        EXPECT_EQ(empty.status, unset.status);
        EXPECT_EQ(empty.err, unset.err);
        // The chips' readings may move between two runs; their lines stay.
        EXPECT_EQ(std::count(empty.out.begin(), empty.out.end(), '\n'),
                  std::count(unset.out.begin(), unset.out.end(), '\n'));
    }
}

// The tool only looks: it gives the same lines while a monitor holds the
// device, and the holder keeps it.
TEST_F(Lm78ToolTest, EveryModeWorksBesideTheDevicesHolder) {
    const std::vector<std::string> modes[] = {{}, {"--readings"}, {"--explain"}};
    for (const auto& args : modes) {
        SCOPED_TRACE(args.empty() ? "report" : args[0]);
        const ToolRun alone = RunTool(args);
        ASSERT_EQ(alone.status, 0) << alone.err;
        // This process is the holder, hence getpid() below. The file closes at the end of each
        // pass, so the next mode's first run finds the device free.
        BFile holder("/dev/misc/lm78", B_READ_ONLY);
        ASSERT_EQ(holder.InitCheck(), B_OK);
        const ToolRun beside = RunTool(args);
        EXPECT_EQ(beside.status, 0) << beside.err;
        EXPECT_EQ(beside.err, "");
        if (args.empty() || args[0] != "--explain") {
            EXPECT_EQ(beside.out, alone.out);
        } else {
            EXPECT_EQ(beside.out, alone.out + "in use by: " + std::to_string(getpid()) + "\n")
                << "the description names the holder";
        }
        // A refused second open shows that the tool's run did not release the hold.
        BFile second("/dev/misc/lm78", B_READ_ONLY);
        EXPECT_EQ(second.InitCheck(), B_BUSY) << "the holder lost the device";
    }
}

TEST_F(Lm78ToolTest, BadArgumentsPrintUsageAndExitTwo) {
    // Even -h counts as a bad argument: usage goes to standard error, with status 2 rather than
    // the 1 of a device that cannot open.
    const std::vector<std::string> cases[] = {{"--bogus"}, {"--readings", "--explain"}, {"-h"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "usage: lm78 [--readings | --explain]\n");
    }
}

// What the tool quotes from outside, the environment, a file's name or a
// process's name, reaches the terminal with its control bytes escaped.
TEST_F(Lm78ToolTest, WhatComesFromOutsideIsPrintedEscaped) {
    setenv("LM78_SOURCE", "bad\x1b[2J", 1);
    ToolRun bad = RunTool({"--explain"});
    EXPECT_NE(bad.err.find("LM78_SOURCE=\"bad\\x1b[2J\" is not a source"), std::string::npos)
        << bad.err;

    // This source is valid, so the file's name is quoted on standard output, where the bad source
    // above was quoted on standard error.
    setenv("LM78_SOURCE", ("file:" + folder.Write("re\x1b]0;port", TypicalReport())).c_str(), 1);
    ToolRun file = RunTool({"--explain"});
    EXPECT_NE(file.out.find("re\\x1b]0;port, served as it stands\n"), std::string::npos)
        << file.out;

    for (const ToolRun* run : {&bad, &file})
        EXPECT_EQ((run->out + run->err).find('\x1b'), std::string::npos);
}

// A report file may hold any bytes: a pipe gets them as they are, a terminal
// every byte it would act on escaped, line by line.
TEST_F(Lm78ToolTest, AReportGoesToATerminalEscaped) {
    // The literal is split after \x9b because a hex escape takes every hex digit that follows, and
    // the 1 would become part of it.
    const std::string report = "lm78 \x1b[2J\nIN0: \x9b"
                               "1\nIN1: 7 \xc2\xb0";
    UseReport(report);
    const ToolRun piped = RunTool({});
    EXPECT_EQ(piped.out, report);
    const ToolRun shown = RunTool({}, true);
    EXPECT_EQ(shown.status, 0) << shown.err;
    // The bytes 1b and 9b become visible escapes, while the newlines and the two-byte degree sign
    // pass unchanged.
    EXPECT_EQ(shown.out, "lm78 \\x1b[2J\nIN0: \\x9b1\nIN1: 7 \xc2\xb0");
}

} // namespace
