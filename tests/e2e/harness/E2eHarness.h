#ifndef TESTS_E2E_HARNESS_H
#define TESTS_E2E_HARNESS_H

// Everything an end-to-end test needs to run a program under a real X server
// of its own and look at what the user would see. Link `e2e_harness`.
//
//   E2e::TestHome home;                        // HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR
//   E2e::XServer server({.windowManager = true});  // Xvfb 1024x768x24 -noreset, openbox
//   ASSERT_TRUE(server.Ready()) << server.Failure();
//   E2e::Process program({kProgramPath}, server.Environment(home));
//   E2e::XClient x(server.Name());
//   Window window = x.WaitForWindow("BP6 CPU Monitor", 10000);
//   int32 left, top;
//   x.RootPosition(window, &left, &top);
//   E2e::SendDeleteWindow(x.Connection(), window);   // a polite close
//   EXPECT_EQ(program.Wait(10000), 0);
//
// The server picks a free display number itself (-displayfd), so tests can
// run in parallel. Every wait is bounded. Every process started here is ended
// by its pid when the object that started it goes, also when a test fails;
// nothing is ever ended by name. The tool `e2e-close-window <window id>`
// sends the same polite close from a shell.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace E2e {

// Waits, checking every few milliseconds, until done() or the time is up.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// A temporary folder with the user folders a program looks at, removed with
// everything in it when the object goes. The settings folder exists.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::string& Root() const { return fRoot; }
    std::string Home() const { return fRoot + "/home"; }
    std::string ConfigHome() const { return fRoot + "/config"; }
    std::string RuntimeDir() const { return fRoot + "/runtime"; }

private:
    std::string fRoot;
};

// A child process with its own environment. Standard output can be read line
// by line (interactive) or goes to a file; standard error always goes to a
// file that Stderr() reads back.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            bool interactive = false);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return fPid > 0 || fStatus != kRunning; }
    pid_t Pid() const { return fPid; }
    bool Running();
    // The exit status within timeoutMs; -1 when it died of a signal or had
    // to be killed because it did not end in time.
    int Wait(int timeoutMs);
    void Signal(int signal);
    void Kill();

    // Interactive processes only.
    bool WriteLine(const std::string& line);
    // The first line not read yet that starts with prefix; lines before it
    // that do not match are kept for later calls. False when none came in time.
    bool ReadLineStartingWith(const std::string& prefix, std::string* line, int timeoutMs);
    std::string Stderr() const;
    std::string Stdout() const; // non-interactive processes

private:
    static constexpr int kRunning = -2;
    bool Fill(int timeoutMs);

    pid_t fPid = -1;
    int fStatus = kRunning;
    int fInput = -1;
    int fOutput = -1;
    std::string fBuffer;
    std::deque<std::string> fLines;
    std::string fStderrPath;
    std::string fStdoutPath;
};

// A picture of a window: width by height pixels, each 0xRRGGBB, row after row.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Decodes an xwd file of a TrueColor window (a ZPixmap of 24 or 32 bits per
// pixel); false, with the reason in `error`, for anything else.
bool DecodeXwd(const std::string& file, WindowImage* image, std::string* error);

// Where the X server runs: Xvfb, or XWayland under a headless Wayland
// compositor of the test's own, which places and may resize windows itself:
// weston frames them, sway (run as an unprivileged user, since it refuses
// root; uid 65534 when the test is root) floats them unframed.
enum class Compositor { kNone, kWeston, kSway };

struct XServerOptions {
    bool windowManager = false; // openbox, on Xvfb
    Compositor compositor = Compositor::kNone;
    int width = 1024;
    int height = 768;
    int depth = 24;                          // Xvfb's screen depth: 8, 15, 16, 24, 30 or 32
    std::vector<std::string> extraArguments; // Xvfb's, e.g. {"-extension", "MIT-SHM"}
};

// A private Xvfb (and optionally openbox on it), or a private compositor
// with XWayland, ended when the object goes.
class XServer {
public:
    explicit XServer(const XServerOptions& options = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ready() const { return fReady; }
    const std::string& Failure() const { return fFailure; }
    const std::string& Name() const { return fName; } // ":N"
    pid_t ServerPid() const { return fServer ? fServer->Pid() : -1; }
    // Ends the server at once, as a crash would.
    void KillServer();
    // Ends the window manager at once, as a crash would.
    void KillWindowManager();
    // The test's environment with DISPLAY and the home's folders.
    std::vector<std::string> Environment(const TestHome& home) const;
    // Runs a client such as xrandr against the server; its exit status.
    int RunClient(const std::vector<std::string>& argv, int timeoutMs = 10000) const;
    // Makes the screen width by height with xrandr (Xvfb can only shrink).
    bool SetScreenSize(int width, int height) const;
    // What the window itself holds, read by another client (xwd -id), as
    // 0xRRGGBB pixels row after row. Under a compositor the root shows
    // nothing of a window, so this is how a test sees it there.
    bool ReadWindow(Window window, WindowImage* image, std::string* error) const;

private:
    bool StartXvfb(const XServerOptions& options);
    bool StartWeston(const XServerOptions& options);
    bool StartSway(const XServerOptions& options);
    // The environment of a compositor: ours, without any display, and its
    // own runtime folder.
    std::vector<std::string> CompositorEnvironment() const;

    TestHome fHome; // the window manager's or compositor's
    std::unique_ptr<Process> fServer;
    std::unique_ptr<Process> fWindowManager;
    std::string fName;
    std::string fFailure;
    bool fReady = false;
};

// Sends WM_DELETE_WINDOW to the window, as a window manager's close button does.
void SendDeleteWindow(::Display* display, Window window);

// The test's own connection to the server, to find windows and read what
// they show.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    ::Display* Connection() const { return fDisplay; }
    Window Root() const { return fRoot; }
    // An EWMH window manager runs on the screen.
    bool HasWindowManager();
    // Waits until a window manager frames new windows.
    bool WaitUntilManaging(int timeoutMs);

    // The client window whose title (_NET_WM_NAME or WM_NAME) is title,
    // anywhere below the root; None when there is none.
    Window FindWindow(const std::string& title);
    // Waits until such a window exists and is viewable.
    Window WaitForWindow(const std::string& title, int timeoutMs);
    bool Exists(Window window);
    bool Viewable(Window window);

    // The content area's root position and size.
    bool RootPosition(Window window, int* x, int* y);
    // Waits until the content area stands at (x, y); where it was last seen
    // goes to seenX and seenY when given.
    bool WaitForPosition(Window window, int x, int y, int timeoutMs, int* seenX = nullptr,
                         int* seenY = nullptr);
    bool Size(Window window, int* width, int* height);

    // Its bytes, and the name of its type when type is given.
    std::string StringProperty(Window window, const char* name, std::string* type = nullptr);
    std::vector<long> CardinalProperty(Window window, const char* name);
    std::vector<std::string> AtomProperty(Window window, const char* name);
    bool NormalHints(Window window, XSizeHints* hints);
    bool Class(Window window, std::string* instance, std::string* className);

    // Pixels of the root window (what the screen shows), 0xRRGGBB, row after row.
    std::vector<uint32_t> ReadScreen(int x, int y, int width, int height);
    uint32_t ScreenPixel(int x, int y);
    // What the window holds, whatever its visual's depth, as 0xRRGGBB pixels
    // row after row: each channel widened to 8 bits by repeating its bits.
    std::vector<uint32_t> ReadWindowColours(Window window, int width, int height);
    // The colour 0xRRGGBB as the window's visual holds it, read back as above:
    // each channel cut to the visual's bits, then widened again.
    uint32_t AsHeldBy(Window window, uint32_t rgb);

    // The top-level windows (frames under a window manager), bottom to top.
    std::vector<Window> Stacking();
    // The child of the root that holds the window.
    Window TopLevelOf(Window window);

    // Unmaps and maps a window of our own over the rectangle, so that what
    // lies below has to be repainted.
    void CoverAndUncover(int x, int y, int width, int height);

private:
    Window Search(Window from, const std::string& title);

    ::Display* fDisplay = nullptr;
    Window fRoot = None;
};

} // namespace E2e

#endif // TESTS_E2E_HARNESS_H
