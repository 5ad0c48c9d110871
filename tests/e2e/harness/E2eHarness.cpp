/*
 * Starts programs and X servers for the end-to-end tests, talks to them as an X client and reads
 * back what they draw. A Process owns one child with its output files or pipes. An XServer is
 * built on it: it starts Xvfb, weston or sway, takes the display name the server announces, and
 * reports ready only once any expected window manager works. An XClient then connects by that name
 * to find windows, read properties and fetch pixels. Waiting is done by polling against deadlines
 * on a steady clock, and a TestHome gives servers and clients throwaway folders that go with the
 * object.
 */
#include "E2eHarness.h"

#include <X11/Xatom.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace E2e {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative: poll takes a negative timeout as "wait for ever", so a deadline already passed
// must come out as 0, which polls once and returns.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// A file that cannot be opened reads as an empty string. The start-up loops lean on this, since
// they poll a log or display file before the server has created it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A text shorter than the prefix does not match, and an empty prefix matches any text, which is
// how a caller asks for whatever line comes next.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The test's own environment, less the variables named (each as "NAME=").
std::vector<std::string> EnvironmentWithout(std::initializer_list<const char*> names) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; entry++) {
        const std::string text = *entry;
        // The names carry their "=", so leaving out "HOME=" does not also drop a variable whose
        // name merely begins with HOME. With an empty list none_of is true for each entry, and the
        // whole environment is kept.
        if (std::none_of(names.begin(), names.end(),
                         [&](const char* name) { return StartsWith(text, name); }))
            env.push_back(text);
    }
    return env;
}

} // namespace

// The condition is tested before the clock, so a timeout of 0 still tests it once, and a test
// follows the last sleep even if that sleep ran past the deadline. The condition may be called
// many times, 10 ms apart, and must bear being repeated.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TestHome::TestHome() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a string of its own
    // that can be changed.
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    // Set only once the folder exists. An empty fRoot marks a failed construction, and the
    // destructor then deletes nothing.
    fRoot = pattern;
    mkdir(Home().c_str(), 0700);
    mkdir(ConfigHome().c_str(), 0700);
    mkdir(RuntimeDir().c_str(), 0700);
}

TestHome::~TestHome() {
    if (fRoot.empty())
        return;
    std::error_code ignored;
    // A test may have made a folder unwritable; removal needs it back.
    std::filesystem::permissions(fRoot, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // The iterator enters a folder only when it is advanced, after the loop body has run. Each
    // folder thus gets its rights back before its contents are listed, however deep the locked
    // folders are nested.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fRoot, ignored)) {
        if (entry.is_directory(ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(fRoot, ignored);
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 bool interactive) {
    // Standard error goes to a file and not to a pipe: the child can never block on a full pipe
    // nobody reads, and the text can be read while it runs as well as after it ended.
    char errPath[] = "/tmp/sorvane-e2e-stderr-XXXXXX";
    const int errFd = mkostemp(errPath, O_CLOEXEC);
    fStderrPath = errPath;
    int outFd = -1;
    if (!interactive) {
        char outPath[] = "/tmp/sorvane-e2e-stdout-XXXXXX";
        outFd = mkostemp(outPath, O_CLOEXEC);
        fStdoutPath = outPath;
    }
    // One pipe for each direction, made only for an interactive child. Other children read
    // /dev/null and write standard output to a file.
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (interactive && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0))
        return;

    // These arrays only point into the caller's strings. They are built before the fork, so that
    // the child has little left to do but set up its descriptors and call execve.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);

    fPid = fork();
    if (fPid == 0) {
        // Should the test itself die without running its destructors (an
        // Xlib error exits the process), what it started ends with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // dup2 leaves the copy without the close-on-exec flag. The three standard descriptors
        // therefore survive execve, while the originals, all opened with O_CLOEXEC, close by
        // themselves.
        dup2(interactive ? toChild[0] : devNull, STDIN_FILENO);
        dup2(interactive ? fromChild[1] : outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        execve(args[0], args.data(), env.data());
        dprintf(STDERR_FILENO, "cannot run %s: %s\n", args[0], strerror(errno));
        // Reached only when execve failed. _exit skips the exit handlers and buffered output the
        // child inherited from the test, which would otherwise run twice; the caller sees status
        // 127 and the reason in Stderr().
        _exit(127);
    }
    close(errFd);
    if (outFd >= 0)
        close(outFd);
    // The parent must drop the child's ends. If it kept the write end of fromChild, reading would
    // never meet the end of the stream after the child is gone.
    if (interactive) {
        close(toChild[0]);
        close(fromChild[1]);
        fInput = toChild[1];
        fOutput = fromChild[0];
    }
}

// The child is killed and reaped before its pipes are closed and its output files deleted, so
// Stdout() and Stderr() have to be read while the object lives.
Process::~Process() {
    Kill();
    if (fInput >= 0)
        close(fInput);
    if (fOutput >= 0)
        close(fOutput);
    unlink(fStderrPath.c_str());
    if (!fStdoutPath.empty())
        unlink(fStdoutPath.c_str());
}

// More than a query: the call that finds the child ended also reaps it and stores its exit status.
// A death by signal is stored as -1, since it has no exit code.
bool Process::Running() {
    if (fPid <= 0)
        return false;
    int status;
    if (waitpid(fPid, &status, WNOHANG) == fPid) {
        fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Once reaped, the number may be given to another process. Forgetting it here keeps
        // Signal() and Kill() from hitting a stranger.
        fPid = -1;
        return false;
    }
    return true;
}

// Gives the exit status, or -1 if the child died by a signal, had to be killed at the timeout, or
// has no recorded status. Calling it again after the end returns the stored status at once.
int Process::Wait(int timeoutMs) {
    if (!WaitUntil([this] { return !Running(); }, timeoutMs))
        Kill();
    return fStatus == kRunning ? -1 : fStatus;
}

// The check matters because fPid is -1 after the child was reaped, and kill(-1, ...) would signal
// every process the user may signal.
void Process::Signal(int signal) {
    if (fPid > 0)
        kill(fPid, signal);
}

void Process::Kill() {
    if (fPid <= 0)
        return;
    kill(fPid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait without a timeout is expected to be short.
    // It also keeps the child from staying behind as a zombie.
    waitpid(fPid, nullptr, 0);
    fPid = -1;
    fStatus = -1;
}

// Works only for an interactive child; for others fInput is not a pipe and the result is false.
// The newline is added here, so the caller passes the bare line.
bool Process::WriteLine(const std::string& line) {
    if (fInput < 0)
        return false;
    const std::string text = line + "\n";
    return write(fInput, text.data(), text.size()) == ssize_t(text.size());
}

// Makes one read of up to 4096 bytes and moves the complete lines into fLines. False means that
// nothing came in time, the stream ended or reading failed.
bool Process::Fill(int timeoutMs) {
    pollfd ready = {fOutput, POLLIN, 0};
    if (fOutput < 0 || poll(&ready, 1, timeoutMs) != 1)
        return false;
    char chunk[4096];
    const ssize_t got = read(fOutput, chunk, sizeof(chunk));
    if (got <= 0)
        return false;
    fBuffer.append(chunk, size_t(got));
    // What follows the last newline waits in fBuffer for the next read. If "ok\nexi" arrives, "ok"
    // becomes a line and "exi" stays until "t 0\n" completes it.
    for (size_t end; (end = fBuffer.find('\n')) != std::string::npos;) {
        fLines.push_back(fBuffer.substr(0, end));
        fBuffer.erase(0, end + 1);
    }
    return true;
}

// Lines already received are searched before anything is read, oldest first. Only the matching
// line is removed; those passed over stay queued, so a later call with another prefix can still
// find them. On failure *line is left as it was.
bool Process::ReadLineStartingWith(const std::string& prefix, std::string* line, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (auto it = fLines.begin(); it != fLines.end(); ++it) {
            if (StartsWith(*it, prefix)) {
                *line = *it;
                fLines.erase(it);
                return true;
            }
        }
        if (!Fill(MillisecondsLeft(deadline)))
            return false;
    }
}

std::string Process::Stderr() const {
    return ReadFile(fStderrPath);
}

// Empty for an interactive child, whose output comes through ReadLineStartingWith instead.
std::string Process::Stdout() const {
    return fStdoutPath.empty() ? std::string() : ReadFile(fStdoutPath);
}

// Never throws for a server that fails to start: the object then stays not ready and fFailure
// holds the reason. Tests have to ask Ready() before they use it.
XServer::XServer(const XServerOptions& options) {
    bool started = false;
    switch (options.compositor) {
    case Compositor::kNone:
        started = StartXvfb(options);
        break;
    case Compositor::kWeston:
        started = StartWeston(options);
        break;
    case Compositor::kSway:
        started = StartSway(options);
        break;
    }
    if (!started)
        return;
    if (options.windowManager) {
        fWindowManager = std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, Environment(fHome));
    }
    // A short-lived connection, used only to watch the window manager arrive. With no manager and
    // no compositor there is nothing to wait for, and managing is simply true.
    XClient client(fName);
    // Sway's window manager frames nothing: its announcement is all there is.
    const bool managing = options.compositor == Compositor::kSway
                              ? WaitUntil([&] { return client.HasWindowManager(); }, 15000)
                          : options.windowManager || options.compositor == Compositor::kWeston
                              ? client.WaitUntilManaging(15000)
                              : true;
    if (!managing) {
        fFailure = options.windowManager
                       ? "openbox did not start: " + fWindowManager->Stderr()
                       : "the compositor does not manage X windows: " + fServer->Stderr() +
                             ReadFile(fHome.Root() + "/weston.log");
        return;
    }
    fReady = true;
}

// Xvfb picks a free display number itself and writes it, followed by a newline, to the descriptor
// named by -displayfd. Tests running side by side therefore need no agreement on numbers.
bool XServer::StartXvfb(const XServerOptions& options) {
    int ready[2];
    if (pipe(ready) != 0) {
        fFailure = "no pipe for -displayfd";
        return false;
    }
    // Only the write end goes to the server.
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    const std::string screen = std::to_string(options.width) + "x" +
                               std::to_string(options.height) + "x" + std::to_string(options.depth);
    // -noreset keeps a changed mode when the last client goes.
    std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]),
                                     "-screen",       "0",          screen,
                                     "-noreset",      "-nolisten",  "tcp"};
    argv.insert(argv.end(), options.extraArguments.begin(), options.extraArguments.end());
    fServer = std::make_unique<Process>(argv, EnvironmentWithout({}));
    // With the test's copy of the write end closed, a server that dies early ends the stream, and
    // the loop below stops at once instead of waiting out its 20 seconds.
    close(ready[1]);

    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    pollfd wait = {ready[0], POLLIN, 0};
    // The newline marks the number as complete. Without it, a first read of "1" from "12\n" would
    // be taken for display 1.
    while (number.find('\n') == std::string::npos &&
           poll(&wait, 1, MillisecondsLeft(deadline)) == 1) {
        char chunk[16];
        const ssize_t got = read(ready[0], chunk, sizeof(chunk));
        if (got <= 0)
            break;
        number.append(chunk, size_t(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        fFailure = "Xvfb did not start: " + fServer->Stderr();
        return false;
    }
    fName = ":" + number.substr(0, number.find('\n'));
    return true;
}

bool XServer::StartWeston(const XServerOptions& options) {
    // The Wayland socket lies in the compositor's own runtime folder (mode
    // 0700, as Wayland asks), so its name cannot clash with another test's.
    // XWayland picks a free display number itself and weston logs it.
    const std::string log = fHome.Root() + "/weston.log";
    fServer = std::make_unique<Process>(
        std::vector<std::string>{"/usr/bin/weston", "--backend=headless-backend.so", "--xwayland",
                                 "--socket=sorvane-e2e", "--width=" + std::to_string(options.width),
                                 "--height=" + std::to_string(options.height), "--use-pixman",
                                 "--log=" + log},
        CompositorEnvironment());
    const std::string marker = "listening on display :";
    size_t at = std::string::npos;
    std::string text;
    WaitUntil(
        [&] {
            text = ReadFile(log);
            at = text.find(marker);
            // The line end after the marker is awaited too, because the log may be read while the
            // number is still being written. A compositor that has ended also stops the wait, so
            // that failure is reported without delay.
            return (at != std::string::npos && text.find('\n', at) != std::string::npos) ||
                   !fServer->Running();
        },
        20000);
    if (at == std::string::npos) {
        fFailure = "weston did not start XWayland: " + fServer->Stderr() + text;
        return false;
    }
    const size_t digits = at + marker.size();
    // Cuts out the run of digits right after the marker: "listening on display :3" followed by a
    // newline gives ":3".
    fName = ":" + text.substr(digits, text.find_first_not_of("0123456789", digits) - digits);
    return true;
}

// Variables that point to the desktop the tests were started from are removed, so the compositor
// does not connect to that session, and the runtime folder becomes the server's own.
std::vector<std::string> XServer::CompositorEnvironment() const {
    std::vector<std::string> env =
        EnvironmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "XDG_RUNTIME_DIR="});
    env.push_back("XDG_RUNTIME_DIR=" + fHome.RuntimeDir());
    return env;
}

bool XServer::StartSway(const XServerOptions& options) {
    // Sway refuses to run as root. As root, it runs as nobody in a runtime
    // folder of its own; the test's folders stay closed to it but for the
    // way through to that one.
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    const std::string runtime = fHome.RuntimeDir();
    const std::string config = runtime + "/config";
    const std::string displayFile = runtime + "/display";
    // The stream is a temporary that closes at the end of this statement, so the config is
    // complete on disk before sway starts. Its exec line makes sway report the display number
    // through a file.
    std::ofstream(config) << "xwayland force\n"
                          << "output HEADLESS-1 mode " << options.width << "x" << options.height
                          << "\n"
                          << "exec echo $DISPLAY >" << displayFile << "\n";
    std::vector<std::string> asUser;
    if (root) {
        // Mode 0711 lets another user pass through the folder to a path it knows but not list it.
        // The config changes owner as well, because it was created by root.
        if (chmod(fHome.Root().c_str(), 0711) != 0 ||
            chown(runtime.c_str(), kNobody, kNobody) != 0 ||
            chown(config.c_str(), kNobody, kNobody) != 0) {
            fFailure = "cannot hand sway its runtime folder";
            return false;
        }
        asUser = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                  "--regid=" + std::to_string(kNobody), "--clear-groups"};
    }
    std::vector<std::string> env = CompositorEnvironment();
    env.insert(env.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                           "WLR_RENDERER=pixman", "HOME=" + runtime});
    std::vector<std::string> argv = asUser;
    argv.insert(argv.end(), {"/usr/bin/sway", "-c", config});
    fServer = std::make_unique<Process>(argv, env);
    std::string display;
    WaitUntil(
        [&] {
            display = ReadFile(displayFile);
            return display.find('\n') != std::string::npos || !fServer->Running();
        },
        20000);
    // Checks the form and not just the presence: if no X display was set, echo writes a bare
    // newline, which ends the wait above but is no display name.
    if (display.empty() || display[0] != ':' || display.find('\n') == std::string::npos) {
        fFailure = "sway did not start XWayland: " + fServer->Stderr();
        return false;
    }
    fName = display.substr(0, display.find('\n'));
    // XWayland lets in only the user it runs as; the test's own clients and
    // the program are let in by that user.
    if (root) {
        // xhost runs as the same user as XWayland, since only that user may change the access
        // list. The command must succeed before any client of the test connects, so its status is
        // awaited.
        argv = asUser;
        argv.insert(argv.end(), {"/usr/bin/xhost", "+si:localuser:root"});
        std::vector<std::string> clientEnv = CompositorEnvironment();
        clientEnv.push_back("DISPLAY=" + fName);
        if (Process(argv, clientEnv).Wait(10000) != 0) {
            fFailure = "xhost could not let the test in";
            return false;
        }
    }
    return true;
}

// The window manager goes first, while its display still exists. The server gets SIGTERM and up to
// 5 seconds to clean up after itself, and Wait() kills it if it takes longer.
XServer::~XServer() {
    fWindowManager.reset();
    if (fServer) {
        fServer->Signal(SIGTERM);
        fServer->Wait(5000);
    }
}

// Ends the server at once, as a crash would, without the polite signal the destructor sends. Open
// connections to the display break.
void XServer::KillServer() {
    if (fServer)
        fServer->Kill();
}

void XServer::KillWindowManager() {
    if (fWindowManager)
        fWindowManager->Kill();
}

// The home is a parameter, so a program under test can have folders apart from those of the server
// and its window manager. Variables that are set anew are removed first, as a list with the same
// name twice would be ambiguous.
std::vector<std::string> XServer::Environment(const TestHome& home) const {
    // The device scale is each test's own choice: it sets GDK_SCALE or the
    // server's Xft.dpi itself.
    std::vector<std::string> env =
        EnvironmentWithout({"DISPLAY=", "HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=",
                            "WAYLAND_DISPLAY=", "GDK_SCALE=", "XENVIRONMENT="});
    env.push_back("DISPLAY=" + fName);
    env.push_back("HOME=" + home.Home());
    env.push_back("XDG_CONFIG_HOME=" + home.ConfigHome());
    env.push_back("XDG_RUNTIME_DIR=" + home.RuntimeDir());
    return env;
}

// Each client gets a fresh home that is deleted on return, so no settings pass from one run to the
// next. The result is the exit status, 127 if the program could not be run, or -1 if it was killed
// at the timeout.
int XServer::RunClient(const std::vector<std::string>& argv, int timeoutMs) const {
    TestHome home;
    Process client(argv, Environment(home));
    return client.Wait(timeoutMs);
}

// Defines a mode, attaches it to the output named "screen" and switches to it; each step needs the
// one before, and the first failure ends the chain. For 800 by 600 the mode is called
// "800x600_e2e" and its timing is 60 800 808 816 824 600 601 602 603.
bool XServer::SetScreenSize(int width, int height) const {
    const std::string mode = std::to_string(width) + "x" + std::to_string(height) + "_e2e";
    // A plain timing: xrandr only needs the mode to exist.
    const std::vector<std::string> timing = {"60",
                                             std::to_string(width),
                                             std::to_string(width + 8),
                                             std::to_string(width + 16),
                                             std::to_string(width + 24),
                                             std::to_string(height),
                                             std::to_string(height + 1),
                                             std::to_string(height + 2),
                                             std::to_string(height + 3)};
    std::vector<std::string> newMode = {"/usr/bin/xrandr", "--newmode", mode};
    newMode.insert(newMode.end(), timing.begin(), timing.end());
    return RunClient(newMode) == 0 &&
           RunClient({"/usr/bin/xrandr", "--addmode", "screen", mode}) == 0 &&
           RunClient({"/usr/bin/xrandr", "--output", "screen", "--mode", mode}) == 0;
}

// Goes through xwd and a file in a temporary home. The file is read into memory before the home is
// removed at the end of the function.
bool XServer::ReadWindow(Window window, WindowImage* image, std::string* error) const {
    TestHome home;
    const std::string file = home.Root() + "/window.xwd";
    const int status =
        RunClient({"/usr/bin/xwd", "-silent", "-id", std::to_string(window), "-out", file});
    if (status != 0) {
        *error = "xwd ended with status " + std::to_string(status);
        return false;
    }
    return DecodeXwd(ReadFile(file), image, error);
}

bool DecodeXwd(const std::string& file, WindowImage* image, std::string* error) {
    // The header is 25 big-endian words, then the window's name, then the
    // colour map (12 bytes an entry), then the rows.
    enum {
        kHeaderSize,
        kVersion,
        kFormat,
        kDepth,
        kWidth,
        kHeight,
        kXOffset,
        kByteOrder,
        kBitmapUnit,
        kBitOrder,
        kBitmapPad,
        kBitsPerPixel,
        kBytesPerLine,
        kVisualClass,
        kRedMask,
        kGreenMask,
        kBlueMask,
        kBitsPerRgb,
        kColormapEntries,
        kColours,
        kWords = 25
    };
    // Puts four bytes together by hand, so the result depends neither on the byte order of the
    // machine nor on alignment. The caller must have checked that at + 3 lies inside the file.
    const auto word = [&](size_t at, bool bigEndian) {
        uint32_t value = 0;
        for (int i = 0; i < 4; i++) {
            const uint32_t byte = static_cast<unsigned char>(file[at + size_t(i)]);
            value |= byte << (bigEndian ? 8 * (3 - i) : 8 * i);
        }
        return value;
    };
    if (file.size() < kWords * 4) {
        *error = "an xwd file shorter than its header";
        return false;
    }
    uint32_t header[kWords];
    for (size_t i = 0; i < kWords; i++)
        header[i] = word(4 * i, true);
    constexpr int kZPixmap = 2, kTrueColor = 4;
    if (header[kVersion] != 7 || header[kFormat] != kZPixmap ||
        header[kVisualClass] != kTrueColor ||
        (header[kBitsPerPixel] != 24 && header[kBitsPerPixel] != 32)) {
        *error = "not a TrueColor ZPixmap xwd file of 24 or 32 bits per pixel";
        return false;
    }
    const uint32_t width = header[kWidth], height = header[kHeight];
    // The header size read from the file already includes the window's name. With a size of 107
    // and 256 colours the rows start at 107 + 256 * 12 = 3179.
    const uint64_t start = uint64_t(header[kHeaderSize]) + uint64_t(header[kColours]) * 12;
    const uint64_t line = header[kBytesPerLine], bytes = header[kBitsPerPixel] / 8;
    // Sums are done in 64 bits, where 32-bit header values and a height of at most 32768 cannot
    // overflow. This one check covers all pixel reads below, and *image is not touched until it
    // has passed.
    if (width == 0 || height == 0 || width > 1 << 15 || height > 1 << 15 || line < width * bytes ||
        start + line * height > file.size()) {
        *error = "an xwd file shorter than its picture";
        return false;
    }
    const auto channel = [](uint32_t pixel, uint32_t mask) {
        // Without this, the search for the lowest set bit would never find one in an empty mask.
        if (mask == 0)
            return 0u;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            shift++;
        // The mask 0xff00 gives a shift of 8, so pixel 0x123456 yields 0x34.
        return (pixel & mask) >> shift & 0xff;
    };
    // The header is always big-endian, but the pixels follow the order of the server, which the
    // header names.
    const bool bigEndian = header[kByteOrder] != 0;
    image->width = int(width);
    image->height = int(height);
    image->pixels.clear();
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            // Rows are found by the stored line length, which may be larger than width * bytes
            // because of padding.
            const size_t at = size_t(start + line * y + bytes * x);
            uint32_t pixel = bytes == 4 ? word(at, bigEndian) : 0;
            // Runs only for 3-byte pixels; for 4 bytes the condition fails at once. In
            // little-endian order the bytes 56 34 12 become 0x123456.
            for (size_t i = 0; bytes == 3 && i < 3; i++) {
                const uint32_t byte = static_cast<unsigned char>(file[at + i]);
                pixel |= byte << (bigEndian ? 8 * (2 - i) : 8 * i);
            }
            image->pixels.push_back(channel(pixel, header[kRedMask]) << 16 |
                                    channel(pixel, header[kGreenMask]) << 8 |
                                    channel(pixel, header[kBlueMask]));
        }
    }
    return true;
}

// Asks the window to close the way a window manager does when its close button is pressed, so the
// program can quit in its own manner instead of losing its connection.
void SendDeleteWindow(::Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window. The XSync after
    // it makes sure the request has reached the server before the function returns.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

// A test may end the server on purpose; its own connection then just stops
// working instead of ending the test.
static int QuietIOError(::Display*) {
    return 0;
}

// Xlib ends the process after an I/O error even if the error handler returns; replacing the exit
// handler of this display as well is what lets the test go on.
static void KeepRunning(::Display*, void*) {}

// A failed connection leaves fDisplay null. Waiting for a manager and looking for windows cope
// with that, while the property, geometry and pixel calls need an open display.
XClient::XClient(const std::string& display) {
    fDisplay = XOpenDisplay(display.c_str());
    if (fDisplay == nullptr)
        return;
    XSetIOErrorHandler(QuietIOError);
    XSetIOErrorExitHandler(fDisplay, KeepRunning, nullptr);
    fRoot = DefaultRootWindow(fDisplay);
}

XClient::~XClient() {
    if (fDisplay != nullptr)
        XCloseDisplay(fDisplay);
}

bool XClient::HasWindowManager() {
    return fDisplay != nullptr && CardinalProperty(fRoot, "_NET_SUPPORTING_WM_CHECK").size() == 1;
}

bool XClient::WaitUntilManaging(int timeoutMs) {
    // Openbox announces itself before it handles map requests, and drops
    // those that come too early: only a window it has framed proves it ready.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fDisplay != nullptr && Clock::now() < deadline) {
        if (!HasWindowManager()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // Each round maps a new window, because a map request that was dropped is not repeated. A
        // manager that frames windows gives the trial a new parent, so it stops being its own top
        // level.
        const Window trial = XCreateSimpleWindow(fDisplay, fRoot, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(fDisplay, trial);
        XSync(fDisplay, False);
        const bool framed = WaitUntil([&] { return TopLevelOf(trial) != trial; },
                                      std::min(1000, MillisecondsLeft(deadline)));
        XDestroyWindow(fDisplay, trial);
        XSync(fDisplay, False);
        if (framed)
            return true;
    }
    return false;
}

// Returns only properties of 8-bit format; a missing one or one of another format gives an empty
// string. The length is counted in 4-byte units, so at most 16384 bytes are read. *typeName is
// left alone when the property does not exist.
std::string XClient::StringProperty(Window window, const char* name, std::string* typeName) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, name, False), 0, 4096, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8)
            value.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (typeName != nullptr && type != None) {
            char* text = XGetAtomName(fDisplay, type);
            *typeName = text != nullptr ? text : "";
            XFree(text);
        }
    }
    return value;
}

std::vector<long> XClient::CardinalProperty(Window window, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, name, False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib hands over 32-bit items as an array of long, even where long has 64 bits.
            // Reading them as 32-bit integers would give wrong values there.
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

std::vector<std::string> XClient::AtomProperty(Window window, const char* name) {
    std::vector<std::string> names;
    for (long atom : CardinalProperty(window, name)) {
        char* text = XGetAtomName(fDisplay, Atom(atom));
        if (text != nullptr) {
            names.push_back(text);
            XFree(text);
        }
    }
    return names;
}

// False when the window has no such hints. The set of supplied fields is asked for because the
// call demands the argument, and is then dropped.
bool XClient::NormalHints(Window window, XSizeHints* hints) {
    long supplied = 0;
    return XGetWMNormalHints(fDisplay, window, hints, &supplied) != 0;
}

bool XClient::Class(Window window, std::string* instance, std::string* className) {
    XClassHint hint{};
    if (XGetClassHint(fDisplay, window, &hint) == 0)
        return false;
    *instance = hint.res_name != nullptr ? hint.res_name : "";
    *className = hint.res_class != nullptr ? hint.res_class : "";
    // Both strings are allocated by Xlib and belong to the caller, so they are copied above before
    // they are freed.
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}

// Walks the tree depth first, a window before its children, and returns the first match. The root
// is compared by _NET_WM_NAME only. The title must not be empty, since a missing name also reads
// as empty and the root itself would match.
Window XClient::Search(Window from, const std::string& title) {
    if (StringProperty(from, "_NET_WM_NAME") == title ||
        (from != fRoot && StringProperty(from, "WM_NAME") == title))
        return from;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(fDisplay, from, &root, &parent, &children, &count) == 0)
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; i++)
        found = Search(children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

// Errors about a window that is gone are the answer to "does it exist".
static int IgnoreErrors(::Display*, XErrorEvent*) {
    return 0;
}

Window XClient::FindWindow(const std::string& title) {
    if (fDisplay == nullptr)
        return None;
    // A window manager makes and destroys windows of its own while the tree
    // is walked; one that goes mid-walk is simply not the one looked for.
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    const Window found = Search(fRoot, title);
    // Errors still on their way are collected while they are being ignored; after the next line
    // they would reach the previous handler, which by default ends the process.
    XSync(fDisplay, False);
    XSetErrorHandler(previous);
    return found;
}

Window XClient::WaitForWindow(const std::string& title, int timeoutMs) {
    Window found = None;
    WaitUntil(
        [&] {
            found = FindWindow(title);
            return found != None && Viewable(found);
        },
        timeoutMs);
    // Tested again because after a timeout found may hold a window that exists but was never
    // mapped.
    return found != None && Viewable(found) ? found : None;
}

// The attributes request waits for its reply, so an error about a missing window arrives before
// the old handler is put back, and no XSync is needed.
bool XClient::Exists(Window window) {
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(fDisplay, window, &attributes) != 0;
    XSetErrorHandler(previous);
    return exists;
}

// IsViewable also requires every ancestor to be mapped, so a mapped window inside an unmapped
// frame does not count.
bool XClient::Viewable(Window window) {
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes;
    const bool viewable = XGetWindowAttributes(fDisplay, window, &attributes) != 0 &&
                          attributes.map_state == IsViewable;
    XSetErrorHandler(previous);
    return viewable;
}

// Gives the place of the window's own origin on the screen, not that of a frame around it.
bool XClient::RootPosition(Window window, int* x, int* y) {
    Window child;
    return XTranslateCoordinates(fDisplay, window, fRoot, 0, 0, x, y, &child) != 0;
}

// Passes back the last position read even on failure, so that a test can say where the window was.
// Both stay -1 if no position could be read; seenX and seenY may be null.
bool XClient::WaitForPosition(Window window, int x, int y, int timeoutMs, int* seenX, int* seenY) {
    int atX = -1, atY = -1;
    const bool there = WaitUntil(
        [&] { return RootPosition(window, &atX, &atY) && atX == x && atY == y; }, timeoutMs);
    if (seenX != nullptr)
        *seenX = atX;
    if (seenY != nullptr)
        *seenY = atY;
    return there;
}

bool XClient::Size(Window window, int* width, int* height) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(fDisplay, window, &attributes) == 0)
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

// An image of the root holds what the windows on it show. The pixel at (column, row) is item row *
// width + column, and the mask drops whatever lies above the 24 colour bits. The rectangle has to
// lie within the screen; an empty result means the image could not be fetched.
std::vector<uint32_t> XClient::ReadScreen(int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    XImage* image =
        XGetImage(fDisplay, fRoot, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++)
            pixels.push_back(uint32_t(XGetPixel(image, column, row)) & 0xffffff);
    }
    XDestroyImage(image);
    return pixels;
}

namespace {

// Where a channel's mask starts and how many bits wide it is; the mask is
// not zero.
void MaskSpan(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    // The mask 0xf800 gives shift 11 and 5 bits; 0x07e0 gives shift 5 and 6 bits. A zero mask
    // would have no bit to stop at, so both callers return before they get here.
    while (((mask >> *shift) & 1) == 0)
        ++*shift;
    *bits = 0;
    while (((mask >> (*shift + *bits)) & 1) != 0)
        ++*bits;
}

// One channel of a pixel under mask, widened to 8 bits by repeating its bits.
uint32_t Widened(unsigned long pixel, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift, bits;
    MaskSpan(mask, &shift, &bits);
    uint32_t value = uint32_t((pixel & mask) >> shift);
    if (bits >= 8)
        return value >> (bits - 8);
    uint32_t widened = 0;
    // Repeating the bits maps the full range onto the full range: the 5-bit value 31 becomes 255,
    // where a plain shift would stop at 248.
    for (int filled = 0; filled < 8; filled += bits)
        widened = (widened << bits) | value;
    // The bits past the eighth are dropped from the bottom.
    const int total = (8 + bits - 1) / bits * bits;
    // With 5 bits two rounds fill 10, so 2 are dropped: 16 is 10000, repeated 1000010000, and
    // shifted right by 2 gives 132.
    return widened >> (total - 8);
}

// The channel's 8 bits cut to the mask's width and placed under it.
unsigned long Narrowed(uint32_t channel, unsigned long mask) {
    if (mask == 0)
        return 0;
    int shift, bits;
    MaskSpan(mask, &shift, &bits);
    // Keeps the top bits of the channel: 128 in a 5-bit mask becomes 128 >> 3 = 16. Masks wider
    // than 8 bits get zeros at the bottom.
    const unsigned long value =
        bits >= 8 ? (unsigned long)(channel) << (bits - 8) : channel >> (8 - bits);
    return value << shift;
}

uint32_t Colour(unsigned long pixel, const Visual* visual) {
    return Widened(pixel, visual->red_mask) << 16 | Widened(pixel, visual->green_mask) << 8 |
           Widened(pixel, visual->blue_mask);
}

} // namespace

// Unlike ReadScreen, which takes pixel values as they are, this converts each one through the
// masks of the window's visual, so colours come out as 8 bits a channel on a 16-bit screen too.
std::vector<uint32_t> XClient::ReadWindowColours(Window window, int width, int height) {
    std::vector<uint32_t> pixels;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(fDisplay, window, &attributes) == 0)
        return pixels;
    XImage* image =
        XGetImage(fDisplay, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++)
            pixels.push_back(Colour(XGetPixel(image, column, row), attributes.visual));
    }
    XDestroyImage(image);
    return pixels;
}

// Tells what a colour looks like after a window has stored it, so that a test can compare exactly
// with ReadWindowColours at any depth. With masks of 5, 6 and 5 bits 0x808080 comes back as
// 0x848284; with 8 bits a channel it is unchanged.
uint32_t XClient::AsHeldBy(Window window, uint32_t rgb) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(fDisplay, window, &attributes) == 0)
        return 0xffffffffu;
    const Visual* visual = attributes.visual;
    const unsigned long pixel = Narrowed(rgb >> 16 & 0xff, visual->red_mask) |
                                Narrowed(rgb >> 8 & 0xff, visual->green_mask) |
                                Narrowed(rgb & 0xff, visual->blue_mask);
    return Colour(pixel, visual);
}

uint32_t XClient::ScreenPixel(int x, int y) {
    const std::vector<uint32_t> pixel = ReadScreen(x, y, 1, 1);
    // The failure value has its top byte set, which no pixel from ReadScreen can have.
    return pixel.empty() ? 0xffffffffu : pixel[0];
}

// XQueryTree lists children from bottom to top, so the last item is the topmost. These are the
// direct children of the root, which means frames where a window manager adds them.
std::vector<Window> XClient::Stacking() {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> order;
    if (XQueryTree(fDisplay, fRoot, &root, &parent, &children, &count) != 0 &&
        children != nullptr) {
        order.assign(children, children + count);
        XFree(children);
    }
    return order;
}

// Climbs from parent to parent until the next step would be the root. An unframed window is its
// own top level, a framed one yields its frame. The window passed in must lie below the root.
Window XClient::TopLevelOf(Window window) {
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(fDisplay, window, &root, &parent, &children, &count) == 0)
            return None;
        if (children != nullptr)
            XFree(children);
        if (parent == fRoot)
            return window;
        window = parent;
    }
}

// Makes the server discard part of a window and ask for it again, so a test can see whether the
// program repaints what was hidden.
void XClient::CoverAndUncover(int x, int y, int width, int height) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True; // no window manager moves it
    attributes.background_pixel = 0x00ff00;
    const Window cover =
        XCreateWindow(fDisplay, fRoot, x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(fDisplay, cover);
    XSync(fDisplay, False);
    // The cover has to be seen on the screen before it goes; destroyed sooner, it might never have
    // hidden anything. Only its top left pixel is checked, and after 5 seconds the function goes
    // on regardless.
    WaitUntil([&] { return ScreenPixel(x, y) == 0x00ff00; }, 5000);
    XDestroyWindow(fDisplay, cover);
    XSync(fDisplay, False);
}

} // namespace E2e
