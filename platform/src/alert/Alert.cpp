#include <Alert.h>

#include <Invoker.h>
#include <Message.h>

#include "alert/AlertAccess.h"
#include "alert/AlertView.h"
#include "alert/AlertWatcher.h"
#include "app/ModalWait.h"
#include "display/DisplayBackend.h"
#include "interface/WindowState.h"
#include "kernel/Waiter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace BPrivate {

// What Go() waits for: the index of the button, given when the alert is
// destroyed. It is shared, since the alert is gone by the time the waiter
// reads it.
struct AlertAnswer {
    std::mutex lock;
    Waiter given;
    bool ready = false;
    int32 index = -1;

    void Give(int32 chosen) {
        {
            std::lock_guard guard(lock);
            index = chosen;
            ready = true;
        }
        given.Wake();
    }

    bool Ready() {
        std::lock_guard guard(lock);
        return ready;
    }

    // Asks the alert to close as its default button would, unless it has
    // answered: until it has, its destructor has not passed Give, so the
    // alert is there to be asked.
    void Close(BAlert* alert) {
        std::lock_guard guard(lock);
        if (!ready)
            alert->PostMessage(B_QUIT_REQUESTED);
    }

    // Waits in the calling thread, keeping the application's quit path
    // alive: a quit request closes the alert.
    int32 Wait(BAlert* alert) {
        WaitModally(
            given, [this] { return Ready(); }, [this, alert] { Close(alert); });
        return index;
    }
};

namespace {

std::atomic<AlertWatcher*> sWatcher{nullptr};

AlertWatcher* Watcher() {
    return sWatcher.load(std::memory_order_acquire);
}

} // namespace

void SetAlertWatcher(AlertWatcher* watcher) {
    sWatcher.store(watcher, std::memory_order_release);
}

const AlertLayout& AlertAccess::Layout(const BAlert* alert) {
    return alert->fView->Layout();
}

} // namespace BPrivate

namespace {

std::vector<std::string> Labels(const char* button0, const char* button1, const char* button2) {
    std::vector<std::string> labels;
    for (const char* label : {button0, button1, button2}) {
        if (label != nullptr)
            labels.emplace_back(label);
    }
    return labels;
}

// Centred across the main screen, a quarter of the way down, where the eye
// looks first.
BRect PlaceOnScreen(BRect bounds) {
    const BRect screen = BPrivate::Display().ScreenFrame();
    const float left = std::max(0.0f, std::floor((screen.Width() - bounds.Width()) / 2));
    const float top = std::max(0.0f, std::floor((screen.Height() - bounds.Height()) / 4));
    return bounds.OffsetToCopy(left, top);
}

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width, alert_type type)
    : BAlert(title, text, type, BPrivate::LayOutAlert(text, Labels(button0, button1, button2))) {}

BAlert::BAlert(const char* title, const char* text, alert_type type, BPrivate::AlertLayout layout)
    : BWindow(PlaceOnScreen(layout.bounds), title, B_TITLED_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fText(text != nullptr ? text : ""), fType(type),
      fView(new BPrivate::AlertView(this, std::move(layout))),
      fAnswer(std::make_shared<BPrivate::AlertAnswer>()) {
    const BRect bounds = fView->Bounds();
    SetSizeLimits(bounds.Width(), bounds.Width(), bounds.Height(), bounds.Height());
    AddChild(fView);
    fView->MakeFocus();
}

BAlert::~BAlert() {
    if (BPrivate::AlertWatcher* watcher = BPrivate::Watcher())
        watcher->Closing(this);
    delete fInvoker;
    fAnswer->Give(fChosen);
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler) {
    BWindow::DispatchMessage(message, handler);
    // The first show has drawn and presented the alert: it is on screen now.
    if (message->what != BPrivate::kMsgFirstShow)
        return;
    if (BPrivate::AlertWatcher* watcher = BPrivate::Watcher())
        watcher->Shown(this);
}

bool BAlert::QuitRequested() {
    Answer(CountButtons() - 1);
    return true;
}

int32 BAlert::CountButtons() const {
    return int32(fView->Layout().buttons.size());
}

int32 BAlert::Go() {
    // The alert may be gone as soon as it is shown; the answer outlives it.
    const std::shared_ptr<BPrivate::AlertAnswer> answer = fAnswer;
    Open();
    return answer->Wait(this);
}

status_t BAlert::Go(BInvoker* invoker) {
    fInvoker = invoker;
    return Open();
}

status_t BAlert::Open() {
    const status_t status = InitCheck();
    if (status != B_OK) {
        Quit();
        return status;
    }
    Show();
    return B_OK;
}

void BAlert::Press(int32 index) {
    Answer(index);
    Quit();
}

// Only the first answer counts: a second click may already be queued when
// the first one closes the alert.
void BAlert::Answer(int32 index) {
    if (fAnswered)
        return;
    fAnswered = true;
    fChosen = index;
    if (fInvoker != nullptr && fInvoker->Message() != nullptr) {
        BMessage message(*fInvoker->Message());
        message.AddInt32("which", index);
        fInvoker->Invoke(&message);
    }
}
