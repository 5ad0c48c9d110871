#include <Application.h>

#include "WindowRegistry.h"

#include <Message.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <vector>

BApplication* be_app = nullptr;

namespace {

// Termination signals are taken by one thread with sigwait and turned into
// B_QUIT_REQUESTED, so nothing is done from a signal handler. Every thread
// the platform starts later inherits the blocked mask.
class QuitSignals {
public:
    QuitSignals() {
        sigemptyset(&fSignals);
        sigaddset(&fSignals, SIGTERM);
        sigaddset(&fSignals, SIGINT);
        sigaddset(&fSignals, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &fSignals, &fPrevious);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // The thread only waits; a small stack keeps it from costing memory.
        pthread_attr_setstacksize(&attributes, 64 * 1024);
        fRunning = pthread_create(&fThread, &attributes, &QuitSignals::Wait, this) == 0;
        pthread_attr_destroy(&attributes);
    }

    ~QuitSignals() {
        if (fRunning) {
            fStopping = true;
            pthread_kill(fThread, SIGHUP);
            pthread_join(fThread, nullptr);
        }
        pthread_sigmask(SIG_SETMASK, &fPrevious, nullptr);
    }

private:
    static void* Wait(void* data) {
        auto* self = static_cast<QuitSignals*>(data);
        for (;;) {
            int signal = 0;
            if (sigwait(&self->fSignals, &signal) != 0 || self->fStopping)
                return nullptr;
            if (be_app != nullptr)
                be_app->PostMessage(B_QUIT_REQUESTED);
        }
    }

    sigset_t fSignals;
    sigset_t fPrevious;
    pthread_t fThread;
    bool fRunning = false;
    std::atomic<bool> fStopping{false};
};

QuitSignals* sQuitSignals = nullptr;

} // namespace

BApplication::BApplication(const char* signature)
    : BLooper("application"), fSignature(signature != nullptr ? signature : ""), fInitStatus(B_OK) {
    if (be_app != nullptr) {
        fInitStatus = B_ALREADY_RUNNING;
        return;
    }
    be_app = this;
    sQuitSignals = new QuitSignals;
}

BApplication::~BApplication() {
    if (be_app != this)
        return;
    delete sQuitSignals;
    sQuitSignals = nullptr;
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
    // Let the windows finish closing before the application goes.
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
