// Single launch across processes: the helper program runs as several copies,
// each test with a runtime directory of its own.

#include <AppAttributes.h>

#include "appinfo/SingleLaunch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. Environment() walks the array after SetUp has
// changed the variables.
extern char** environ;

namespace fs = std::filesystem;
using BPrivate::SingleLaunch;

namespace {

// Serves as both user id and group id, for copies as well as for directory owners. The ownership
// cases rest on it differing from the user that runs the tests.
constexpr uid_t kOtherUser = 65534;
// Bounds a whole line, not each byte of it.
constexpr int kLineTimeoutMs = 5000;
// Long enough for a request that was sent to have arrived.
constexpr int kQuietMs = 300;

// A copy of a program whose standard input and output the test holds. It is
// ended by its pid when the test is done with it, also on failure.
class Copy {
public:
    // argv and the environment are built before the fork, so the child needs no allocation and
    // calls only functions that are allowed between fork and exec. Without a user given, the copy
    // keeps the user of the test.
    Copy(const std::string& program, const std::vector<std::string>& environment,
         std::optional<uid_t> user = std::nullopt) {
        int in[2], out[2];
        // Close-on-exec keeps these descriptors out of copies started later. If a second copy
        // inherited the write end of the first one's input, closing it here would not give the
        // first copy its end of file. The duplicates made by dup2 do not carry the flag, so the
        // copy keeps its standard streams.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<char*> env;
        for (const std::string& entry : environment)
            env.push_back(const_cast<char*>(entry.c_str()));
        // execve finds the end of the array by this null entry.
        env.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        fPid = fork();
        if (fPid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            // The group goes first: once setuid has given up root, setgid to another group would
            // fail. Status 126 marks a failed change of user and 127 a failed execve.
            if (user && (setgid(*user) != 0 || setuid(*user) != 0))
                _exit(126);
            execve(program.c_str(), argv, env.data());
            _exit(127);
        }
        // The parent gives up the child's ends. If it kept out[1] open, read in ReadLine would
        // never see end of file after the copy has ended.
        close(in[0]);
        close(out[1]);
        fInput = in[1];
        fOutput = out[0];
    }

    // A copy already collected by Wait must not be signalled, since its pid may belong to another
    // process by now. For the others, waitpid after the kill leaves no zombie behind.
    ~Copy() {
        CloseInput();
        if (fOutput >= 0)
            close(fOutput);
        if (fPid > 0 && !fReaped) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
    }

    // The next line the copy printed, "" when none came in time.
    std::string ReadLine(int timeoutMs = kLineTimeoutMs) {
        // Reads byte by byte, so nothing past the newline is taken and a following line stays in
        // the pipe for the next call. End of file or a timeout in mid-line drops what was read so
        // far.
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Each poll gets only what is left of the one deadline: with 5000 ms in all and a byte
            // arriving after 4200, the next wait is at most 800.
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now())
                               .count());
            pollfd wait = {fOutput, POLLIN, 0};
            if (left <= 0 || poll(&wait, 1, left) <= 0)
                return "";
            char c;
            if (read(fOutput, &c, 1) != 1)
                return "";
            if (c == '\n')
                return line;
            line += c;
        }
    }

    // End of file on its input makes the helper return from main with status 0. Resetting the
    // descriptor lets the destructor call this again without closing a number that has since been
    // reused.
    void CloseInput() {
        if (fInput >= 0)
            close(fInput);
        fInput = -1;
    }

    // Only sends the signal; Wait or the destructor still has to collect the process.
    void Kill() { kill(fPid, SIGKILL); }

    // The exit status, or -1 when the copy did not end within the bound.
    int Wait() {
        // 500 rounds of 10 ms give a bound of about five seconds.
        for (int i = 0; i < 500; i++) {
            int status;
            if (waitpid(fPid, &status, WNOHANG) == fPid) {
                fReaped = true;
                // A death by signal is reported as 128 plus the signal number, as shells do:
                // SIGKILL is 9 and gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        // fReaped is still false here, so the destructor kills and collects the copy.
        return -1;
    }

private:
    pid_t fPid = -1;
    int fInput = -1;
    int fOutput = -1;
    bool fReaped = false;
};

class SingleLaunchTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/appinfo-launch-XXXXXX";
        // mkdtemp replaces the X characters in the array itself, so fRoot can be taken from it
        // only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        fRuntime = fRoot / "runtime";
        fTemporary = fRoot / "tmp";
        fs::create_directory(fRuntime);
        fs::create_directory(fTemporary);
        // create_directory leaves the mode to the umask. The mode is set explicitly because a
        // directory open to the group is refused as a runtime directory.
        chmod(fRuntime.c_str(), 0700);
        chmod(fTemporary.c_str(), 0700);
        SaveVariable("XDG_RUNTIME_DIR", fRuntime);
        SaveVariable("TMPDIR", fTemporary);
    }

    void TearDown() override {
        // A variable that was unset before is removed again rather than left as an empty string.
        for (const auto& [name, value] : fSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }

    void SaveVariable(const char* name, const fs::path& value) {
        const char* old = getenv(name);
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        fSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }

    // This process's environment, which carries the directories set above.
    static std::vector<std::string> Environment() {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; entry++)
            environment.emplace_back(*entry);
        return environment;
    }

    // The helper at another path and inode: another executable file.
    std::string OtherExecutable() {
        fs::path copy = fRoot / "other-helper";
        fs::copy_file(LAUNCH_HELPER, copy);
        chmod(copy.c_str(), 0755);
        return copy;
    }

    static int CountSockets(const fs::path& dir) {
        int count = 0;
        std::error_code ignored;
        // With the error code passed, a directory that is missing or cannot be opened gives an end
        // iterator and counts as 0.
        for (const auto& entry : fs::directory_iterator(dir, ignored))
            count += entry.is_socket();
        return count;
    }

    static void SkipUnlessRoot() {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to run a copy as another user";
    }

    fs::path fRoot, fRuntime, fTemporary;
    std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

TEST_F(SingleLaunchTest, ASecondCopyIsToldToExitAndTheFirstComesToTheFront) {
    Copy first(LAUNCH_HELPER, Environment());
    ASSERT_EQ(first.ReadLine(), "run listening");
    EXPECT_EQ(CountSockets(fRuntime), 1);

    Copy second(LAUNCH_HELPER, Environment());
    EXPECT_EQ(second.ReadLine(), "exit");
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(first.ReadLine(), "activated");

    // Each later start asks again.
    Copy third(LAUNCH_HELPER, Environment());
    EXPECT_EQ(third.ReadLine(), "exit");
    EXPECT_EQ(third.Wait(), 0);
    EXPECT_EQ(first.ReadLine(), "activated");

    // The helper returns from main normally, so its SingleLaunch is destroyed, unlike in the crash
    // test below, where the socket file stays.
    first.CloseInput();
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(CountSockets(fRuntime), 0) << "the first copy leaves its socket behind";
}

TEST_F(SingleLaunchTest, AnotherExecutableRunsAlongside) {
    Copy first(LAUNCH_HELPER, Environment());
    ASSERT_EQ(first.ReadLine(), "run listening");
    std::string other = OtherExecutable();
    Copy second(other, Environment());
    EXPECT_EQ(second.ReadLine(), "run listening");
    EXPECT_EQ(first.ReadLine(kQuietMs), "");

    // The other file has its own single copy.
    Copy third(other, Environment());
    EXPECT_EQ(third.ReadLine(), "exit");
    EXPECT_EQ(second.ReadLine(), "activated");
    EXPECT_EQ(first.ReadLine(kQuietMs), "");
}

TEST_F(SingleLaunchTest, ACopyOfAnotherUserRunsAlongside) {
    SkipUnlessRoot();
    Copy first(LAUNCH_HELPER, Environment());
    ASSERT_EQ(first.ReadLine(), "run listening");

    // Our runtime directory is not the other user's: that copy refuses it
    // and makes a private one of its own.
    fs::path theirs = fRoot / "their-tmp";
    fs::create_directory(theirs);
    ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chown(fRoot.c_str(), 0, 0), 0);
    // mkdtemp made the root with mode 0700. The other user needs to pass through it to reach the
    // directory prepared for it.
    chmod(fRoot.c_str(), 0755);
    std::vector<std::string> environment = Environment();
    environment.push_back("TMPDIR=" + theirs.string());
    // The copied environment already holds the TMPDIR from SetUp. With two entries of one name a
    // lookup would usually find the earlier one, so that one is dropped.
    std::erase_if(environment, [&](const std::string& entry) {
        return entry.starts_with("TMPDIR=") && entry != "TMPDIR=" + theirs.string();
    });
    Copy other(LAUNCH_HELPER, environment, kOtherUser);
    std::string line = other.ReadLine();
    if (line.empty() && other.Wait() >= 126)
        GTEST_SKIP() << "the other user cannot run the helper from the build tree";
    EXPECT_EQ(line, "run listening");
    EXPECT_EQ(first.ReadLine(kQuietMs), "");
    EXPECT_EQ(CountSockets(theirs / ("sorvane-" + std::to_string(kOtherUser))), 1);
}

TEST_F(SingleLaunchTest, ACrashedCopyLeavesNothingThatStopsTheNextStart) {
    {
        Copy crashed(LAUNCH_HELPER, Environment());
        ASSERT_EQ(crashed.ReadLine(), "run listening");
        crashed.Kill();
        EXPECT_EQ(crashed.Wait(), 128 + SIGKILL);
    }
    EXPECT_EQ(CountSockets(fRuntime), 1) << "the killed copy could not remove its socket";

    Copy next(LAUNCH_HELPER, Environment());
    // A socket file without a living listener must not count as a running copy. The later start
    // then shows that the new copy really took over the listening.
    EXPECT_EQ(next.ReadLine(), "run listening");
    Copy later(LAUNCH_HELPER, Environment());
    EXPECT_EQ(later.ReadLine(), "exit");
    EXPECT_EQ(next.ReadLine(), "activated");
}

TEST_F(SingleLaunchTest, MultipleLaunchDoesNotListen) {
    SingleLaunch first, second;
    EXPECT_EQ(first.Start(B_MULTIPLE_LAUNCH, "application/x-vnd.sorvane-multi"),
              SingleLaunch::Outcome::kRun);
    EXPECT_EQ(second.Start(B_MULTIPLE_LAUNCH, "application/x-vnd.sorvane-multi"),
              SingleLaunch::Outcome::kRun);
    EXPECT_EQ(first.ListenFd(), -1);
    EXPECT_TRUE(fs::is_empty(fRuntime));
}

// Answers requests on `running` until `done`, as a display thread would.
int ServeUntil(SingleLaunch& running, const std::function<bool()>& done) {
    static std::atomic<int> activations;
    activations = 0;
    running.SetActivateHook([](void*) { activations++; }, nullptr);
    // The 10 ms poll lets `done` be asked again even when no request comes. 500 rounds bound the
    // wait to about five seconds if none of them has requests to handle.
    for (int i = 0; i < 500 && !done(); i++) {
        pollfd wait = {running.ListenFd(), POLLIN, 0};
        if (poll(&wait, 1, 10) > 0)
            running.HandleRequests();
    }
    return activations;
}

TEST_F(SingleLaunchTest, ExclusiveLaunchIsOneCopyPerSignature) {
    SingleLaunch first;
    ASSERT_EQ(first.Start(B_EXCLUSIVE_LAUNCH, "application/x-vnd.sorvane-exclusive"),
              SingleLaunch::Outcome::kRun);
    ASSERT_GE(first.ListenFd(), 0);

    SingleLaunch other;
    EXPECT_EQ(other.Start(B_EXCLUSIVE_LAUNCH, "application/x-vnd.sorvane-exclusive-other"),
              SingleLaunch::Outcome::kRun);

    std::atomic<bool> finished = false;
    SingleLaunch::Outcome outcome = SingleLaunch::Outcome::kRun;
    status_t status = B_NO_INIT;
    // The second start runs in its own thread, so this one is free to answer on behalf of `first`
    // meanwhile. `outcome` and `status` are plain variables and may be read only after the join.
    std::thread second([&] {
        SingleLaunch copy;
        outcome = copy.Start(B_EXCLUSIVE_LAUNCH, "application/x-vnd.sorvane-exclusive");
        status = copy.Status();
        finished = true;
    });
    int activations = ServeUntil(first, [&] { return finished.load(); });
    second.join();
    EXPECT_EQ(outcome, SingleLaunch::Outcome::kExit);
    EXPECT_EQ(status, B_OK);
    EXPECT_EQ(activations, 1);
}

TEST_F(SingleLaunchTest, UnsafeRuntimeDirectoriesAreRefused) {
    fs::path groupWritable = fRoot / "group-writable";
    fs::create_directory(groupWritable);
    chmod(groupWritable.c_str(), 0770);
    fs::path target = fRoot / "private";
    fs::create_directory(target);
    chmod(target.c_str(), 0700);
    fs::path link = fRoot / "link";
    fs::create_directory_symlink(target, link);
    fs::path file = fRoot / "file";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    fs::path foreign = fRoot / "foreign";
    fs::create_directory(foreign);
    chmod(foreign.c_str(), 0700);
    // Changing the owner needs privilege. Where it fails, the case with a foreign owner is left
    // out below.
    bool canChown = chown(foreign.c_str(), kOtherUser, kOtherUser) == 0;

    struct Case {
        const char* name;
        // `inspect` is where to look for a socket made in spite of the refusal; for the link that
        // is its target.
        fs::path dir, inspect;
    } cases[] = {
        {"writable by the group", groupWritable, groupWritable},
        {"a symbolic link", link, target},
        {"a file", file, fRoot},
        {"relative", "runtime", fRuntime},
        {"owned by another user", foreign, foreign},
    };
    for (const Case& c : cases) {
        if (c.dir == foreign && !canChown)
            continue;
        SCOPED_TRACE(c.name);
        setenv("XDG_RUNTIME_DIR", c.dir.c_str(), 1);
        // Lives for one pass only. The next case starts the same signature in the same fallback
        // directory and expects to run, so this holder has to be gone by then.
        SingleLaunch launch;
        EXPECT_EQ(launch.Start(B_EXCLUSIVE_LAUNCH, "application/x-vnd.sorvane-refused"),
                  SingleLaunch::Outcome::kRun);
        EXPECT_GE(launch.ListenFd(), 0);
        EXPECT_EQ(CountSockets(c.inspect), 0);
        EXPECT_EQ(CountSockets(fTemporary / ("sorvane-" + std::to_string(geteuid()))), 1);
    }
}

TEST_F(SingleLaunchTest, ARequestFromAnotherUserIsIgnored) {
    SkipUnlessRoot();
    SingleLaunch running;
    ASSERT_EQ(running.Start(B_EXCLUSIVE_LAUNCH, "application/x-vnd.sorvane-peer"),
              SingleLaunch::Outcome::kRun);
    fs::path socketPath;
    for (const auto& entry : fs::directory_iterator(fRuntime)) {
        if (entry.is_socket())
            socketPath = entry.path();
    }
    ASSERT_FALSE(socketPath.empty());
    // Open the way that the directory and the socket's own mode close, to
    // reach the credential check behind them.
    chmod(fRoot.c_str(), 0711);
    chmod(fRuntime.c_str(), 0711);
    chmod(socketPath.c_str(), 0666);

    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and the last byte is never written, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    // The child leaves through _exit on every path. That skips the destructors of objects copied
    // by the fork, among them `running`, whose socket the parent is still using.
    pid_t child = fork();
    if (child == 0) {
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            _exit(2);
        // The wait of three seconds is shorter than the five that ServeUntil allows, so a child
        // left without any reaction still ends in time to be collected.
        pollfd wait = {fd, POLLIN, 0};
        char reply[8];
        // 0: closed without an answer, 1: answered.
        _exit(poll(&wait, 1, 3000) > 0 && read(fd, reply, sizeof(reply)) > 0 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    // -1 does not read as a normal exit, so WIFEXITED below also tells when ServeUntil gave up
    // before the child ended.
    int status = -1;
    int activations =
        ServeUntil(running, [&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!WIFEXITED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the other user's request was not answered in time";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not connect";
    EXPECT_EQ(activations, 0);
}

} // namespace
