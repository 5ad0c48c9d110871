#include <Application.h>

#include "LooperAccess.h"
#include "WindowRegistry.h"
#include "appinfo/SingleLaunch.h"
#include "display/DisplayBackend.h"
#include "kernel/StartupMemory.h"
#include "kernel/Waiter.h"
#include "remote/WatchedMachine.h"
#include "storage/Syscall.h"
#include "text/Font.h"
#include "x11/OpenX11Display.h"

#include <AppFileInfo.h>
#include <Message.h>

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

BApplication* be_app = nullptr;

namespace {

// The signals that ask the program to end.
sigset_t TerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// One thread, waiting in one poll, serves what arrives from outside: the
// termination signals, taken through a signalfd and turned into
// B_QUIT_REQUESTED (nothing is done in a signal handler), and the requests of
// later copies of a single-launch program. Every thread the platform starts
// later inherits the blocked mask.
class ServiceThread {
public:
    explicit ServiceThread(BPrivate::SingleLaunch* launch) : fLaunch(launch) {
        const sigset_t signals = TerminationSignals();
        pthread_sigmask(SIG_BLOCK, &signals, &fPrevious);
        fSignalFd.Reset(signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // The thread only waits; a small stack keeps it from costing memory.
        pthread_attr_setstacksize(&attributes, 64 * 1024);
        fRunning = pthread_create(&fThread, &attributes, &ServiceThread::Serve, this) == 0;
        pthread_attr_destroy(&attributes);
    }

    ~ServiceThread() {
        if (fRunning) {
            fStopping = true;
            fWaiter.Wake();
            pthread_join(fThread, nullptr);
        }
        pthread_sigmask(SIG_SETMASK, &fPrevious, nullptr);
    }

private:
    static void* Serve(void* data) {
        static_cast<ServiceThread*>(data)->Loop();
        return nullptr;
    }

    void Loop() {
        pollfd fds[2] = {{fSignalFd.Get(), POLLIN, 0},
                         {fLaunch != nullptr ? fLaunch->ListenFd() : -1, POLLIN, 0}};
        // Once a termination signal came, the program ends by this time.
        bigtime_t deadline = -1;
        while (!fStopping) {
            const bigtime_t timeout =
                deadline < 0
                    ? -1
                    : std::max<bigtime_t>(0, deadline - BPrivate::Syscall::MonotonicTime());
            fWaiter.Wait(fds, 2, timeout);
            if (fStopping)
                break;
            if (fds[0].revents != 0) {
                signalfd_siginfo info;
                while (BPrivate::Syscall::Read(fSignalFd.Get(), &info, sizeof(info)) ==
                       sizeof(info)) {
                    be_app->PostMessage(B_QUIT_REQUESTED);
                    if (deadline < 0)
                        deadline = BPrivate::Syscall::MonotonicTime() + kQuitGrace;
                }
            }
            if (fds[1].revents != 0)
                fLaunch->HandleRequests();
            if (deadline >= 0 && BPrivate::Syscall::MonotonicTime() >= deadline)
                EndNow();
        }
    }

    // The quit a signal asked for has not ended the program in time: a
    // window's thread is held, as inside the X library while the server reads
    // nothing. Each window that has not answered its quit request is asked
    // here, so that its hook saves what it saves from what the window keeps
    // (its frame needs no word from the server); then the process ends at
    // once, without the teardown that would wait for the held threads.
    [[noreturn]] static void EndNow() {
        BPrivate::ForEachWindow([](BLooper* window, uint64) {
            if (!BPrivate::LooperAccess::IsQuitting(window))
                window->QuitRequested();
        });
        fflush(nullptr);
        _exit(0);
    }

    // How long a quit from a signal may take: well within the two seconds a
    // session manager or a service manager gives a program to end.
    static constexpr bigtime_t kQuitGrace = 1500000;

    BPrivate::SingleLaunch* fLaunch;
    sigset_t fPrevious;
    BPrivate::FileDescriptor fSignalFd;
    BPrivate::Waiter fWaiter;
    std::atomic<bool> fStopping{false};
    pthread_t fThread;
    bool fRunning = false;
};

ServiceThread* sServiceThread = nullptr;
BPrivate::SingleLaunch* sSingleLaunch = nullptr;

// A later copy of the program asked this one to come to the front.
void ActivateWindows(void*) {
    BPrivate::ForEachWindow(
        [](BLooper* window, uint64) { window->PostMessage(BPrivate::kActivateWindow); });
}

// Reads the display's events and hands them to the windows. It never takes a
// window's lock, so a hook that blocks cannot stall it. Losing the display is
// a quit like any other.
class DisplayThread {
public:
    explicit DisplayThread(BPrivate::DisplayBackend& display)
        : fDisplay(display), fThread(&DisplayThread::Loop, this) {}

    ~DisplayThread() {
        fDisplay.Interrupt();
        fThread.join();
    }

private:
    void Loop() {
        BPrivate::DisplayEvent event;
        while (fDisplay.NextEvent(&event) == B_OK) {
            if (event.kind == BPrivate::DisplayEvent::kDisplayLost) {
                be_app->PostMessage(B_QUIT_REQUESTED);
                return;
            }
            BPrivate::DeliverDisplayEvent(event);
        }
    }

    BPrivate::DisplayBackend& fDisplay;
    std::thread fThread;
};

DisplayThread* sDisplayThread = nullptr;

// Finding and rendering the default font is the longest step of start-up
// (fontconfig reads its whole configuration). A thread of its own does it
// while the display, the windows and the views are set up, so the first draw
// finds the font ready or nearly so. The face is looked up at once; its
// glyphs are rendered at the scale the windows draw with, which is known
// once the display is open.
// A fork waits while the loader works: the child would otherwise inherit
// the locks the loader held that moment (the allocator's among them) with no
// thread left to release them, and hang in its first allocation.
class FontLoader {
public:
    FontLoader() {
        static std::once_flag forkHeld;
        std::call_once(forkHeld, [] {
            pthread_atfork([] { sWorking.lock(); }, [] { sWorking.unlock(); },
                           [] { sWorking.unlock(); });
        });
        // The termination signals are the service thread's alone, as with
        // every thread of ours.
        const sigset_t signals = TerminationSignals();
        sigset_t previous;
        pthread_sigmask(SIG_BLOCK, &signals, &previous);
        try {
            fThread = std::thread([this, scale = fScale.get_future()]() mutable {
                {
                    const std::lock_guard<std::mutex> working(sWorking);
                    BPrivate::Font::LookUpDefaultFace();
                }
                fLookedUp.store(true);
                if (const int32 given = scale.get(); given > 0) {
                    const std::lock_guard<std::mutex> working(sWorking);
                    BPrivate::Font::Default(given).PreloadGlyphs();
                }
            });
        } catch (const std::system_error&) {
            // The first draw loads it then.
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    ~FontLoader() {
        Render(0);
        Join();
    }

    // Once the face is found, what is left is rendering glyphs: a short wait.
    bool LookedUp() const { return fLookedUp.load(); }

    void Join() {
        std::call_once(fJoined, [this] {
            if (fThread.joinable())
                fThread.join();
        });
    }

    // 0 renders nothing. Called before anything draws: the first draws at
    // that scale find the face as soon as it is open, and render what they
    // need of it that this thread has not rendered yet.
    void Render(int32 scale) {
        if (fScaleGiven)
            return;
        fScaleGiven = true;
        if (scale > 0 && fThread.joinable())
            BPrivate::Font::PreloadLater(scale);
        fScale.set_value(scale);
    }

private:
    // Held by the loader while it works, and by a fork's preparation.
    static std::mutex sWorking;

    std::promise<int32> fScale;
    bool fScaleGiven = false;
    std::atomic<bool> fLookedUp{false};
    std::once_flag fJoined;
    std::thread fThread;
};

std::mutex FontLoader::sWorking;
FontLoader* sFontLoader = nullptr;

// Before start-up's memory goes, from the thread of a window that first
// showed, once the face is found: the glyphs left are a short wait, and the
// loader's last pages (its exit among them) go with the rest.
void FinishFontLoader() {
    if (sFontLoader != nullptr && sFontLoader->LookedUp())
        sFontLoader->Join();
}

// The X server that DISPLAY names, unless a display has been installed
// already (tests install an offscreen one). Without a display the program
// cannot do anything useful: false once it has said why.
bool OpenDisplay() {
    if (BPrivate::HasDisplay())
        return true;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        std::fprintf(stderr, "%s: no display to show the window on: DISPLAY is not set\n",
                     program_invocation_short_name);
        return false;
    }
    std::unique_ptr<BPrivate::DisplayBackend> display;
    std::string error;
    if (BPrivate::OpenX11Display(&display, &error) != B_OK) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return false;
    }
    BPrivate::SetDisplay(std::move(display));
    return true;
}

// Gives the display the program's own icons, when its attributes carry them,
// for the window manager's title bars and task lists.
void ShowIcons(const BAppFileInfo& info) {
    if (info.InitCheck() != B_OK)
        return;
    constexpr icon_size kSizes[] = {B_LARGE_ICON, B_MINI_ICON};
    uint32 pixels[2][32 * 32];
    BPrivate::DisplayIcon icons[2];
    int32 count = 0;
    for (icon_size size : kSizes) {
        uint8 rgba[32 * 32 * 4];
        if (info.GetIcon(rgba, sizeof(rgba), size) != B_OK)
            continue;
        const int32 side = size;
        for (int32 i = 0; i < side * side; i++) {
            const uint8* p = rgba + 4 * i;
            pixels[count][i] = uint32(p[3]) << 24 | uint32(p[0]) << 16 | uint32(p[1]) << 8 | p[2];
        }
        icons[count] = {side, side, pixels[count]};
        count++;
    }
    BPrivate::Display().SetIcons(icons, count);
}

// The host SORVANE_NODE names, if any, asked from now on; false once the
// reason it cannot be watched is said.
bool CheckWatchedAddress() {
    const BPrivate::HostAddress* address;
    std::string problem;
    if (BPrivate::WatchedAddress(&address, &problem) == B_OK)
        return true;
    std::fprintf(stderr, "%s: SORVANE_NODE: %s\n", program_invocation_short_name, problem.c_str());
    return false;
}

// The first answer of the watched host, if the program watches one: until
// then the number of its processors, which a monitor reads once, is not
// known. False once the reason it did not come is said.
bool AwaitWatchedHost() {
    BPrivate::RemoteHost* host;
    if (BPrivate::CurrentHost(&host) != B_OK)
        return false;
    if (host == nullptr)
        return true;
    std::string reason;
    if (host->WaitForFirstAnswer(&reason) == B_OK)
        return true;
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, host->Key(),
                 reason.c_str());
    return false;
}

} // namespace

BApplication::BApplication(const char* signature)
    : BLooper("application"), fSignature(signature != nullptr ? signature : ""), fInitStatus(B_OK) {
    if (be_app != nullptr) {
        fInitStatus = B_ALREADY_RUNNING;
        return;
    }
    be_app = this;
    // The font lookup is the longest step of start-up, so it starts first.
    sFontLoader = new FontLoader;
    // The program's own attributes, read once: its launch flags and icons.
    BAppFileInfo attributes;
    attributes.SetToRunningApp();
    // A program that runs as one copy checks before it opens its display or
    // anything else of the system's: a later copy asks the running one to
    // come to the front and ends here.
    // The host a program watches names its single-launch key.
    if (!CheckWatchedAddress()) {
        // Not while the loader may still be inside fontconfig.
        delete sFontLoader;
        std::exit(2);
    }
    sSingleLaunch = new BPrivate::SingleLaunch;
    if (sSingleLaunch->Start(attributes) == BPrivate::SingleLaunch::Outcome::kExit) {
        // Not while the loader may still be inside fontconfig.
        delete sFontLoader;
        std::exit(0);
    }
    sSingleLaunch->SetActivateHook(ActivateWindows, nullptr);
    // The connection is made while a termination signal still ends the
    // process at once: a server that accepts and never answers would hold a
    // quit request back for good. Opening starts no thread, and the font
    // loader, already at work, takes no signal.
    // The watched host is first asked now, and answers while the display
    // opens.
    BPrivate::RemoteHost* host;
    BPrivate::CurrentHost(&host);
    if (!OpenDisplay() || !AwaitWatchedHost()) {
        // Not while the loader may still be inside fontconfig.
        delete sFontLoader;
        std::exit(1);
    }
    // Signals are blocked before the platform's other threads start, so they
    // inherit the mask and only the service thread takes them.
    sServiceThread = new ServiceThread(sSingleLaunch);
    sFontLoader->Render(BPrivate::Display().DeviceScale());
    BPrivate::SetStartupWork(&FinishFontLoader);
    ShowIcons(attributes);
    sDisplayThread = new DisplayThread(BPrivate::Display());
}

BApplication::~BApplication() {
    if (be_app != this)
        return;
    BPrivate::SetStartupWork(nullptr);
    delete sFontLoader;
    sFontLoader = nullptr;
    delete sDisplayThread;
    sDisplayThread = nullptr;
    delete sServiceThread;
    sServiceThread = nullptr;
    delete sSingleLaunch;
    sSingleLaunch = nullptr;
    be_app = nullptr;
}

bool BApplication::QuitRequested() {
    // Ask every window in its own thread. Posting cannot block, and while the
    // registry is being walked no window can disappear.
    std::vector<std::future<bool>> answers;
    std::vector<uint64> asked;
    BPrivate::ForEachWindow([&](BLooper* window, uint64 serial) {
        auto reply = std::make_shared<std::promise<bool>>();
        answers.push_back(reply->get_future());
        asked.push_back(serial);
        window->PostQuitRequest(std::move(reply));
    });
    bool allAgreed = true;
    for (std::future<bool>& answer : answers)
        allAgreed = answer.get() && allAgreed;
    if (!allAgreed)
        return false;
    // Let the windows finish closing before the application goes, those that
    // were closing already too.
    BPrivate::WaitUntilGone(asked);
    return true;
}

void BApplication::Quit() {
    EndLoop();
}

thread_id BApplication::Run() {
    Loop();
    return 0;
}

int32 BApplication::CountWindows() const {
    return BPrivate::CountWindows();
}
