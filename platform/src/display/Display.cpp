#include "display/DisplayBackend.h"

#include <mutex>
#include <vector>

namespace BPrivate {

namespace {

// What windows get before any display is open: none can be made, and the
// display reports itself lost, so a program that never opened one fails
// plainly instead of drawing nowhere.
class NoDisplay : public DisplayBackend {
public:
    status_t CreateWindow(const DisplayWindowSpec&, std::unique_ptr<DisplayWindow>*) override {
        return B_NO_INIT;
    }
    BRect ScreenFrame() const override { return BRect(0, 0, -1, -1); }
    color_space ScreenColorSpace() const override { return B_RGB32; }
    status_t NextEvent(DisplayEvent* event) override {
        *event = DisplayEvent();
        event->kind = DisplayEvent::kDisplayLost;
        return B_OK;
    }
    void Interrupt() override {}
};

// Displays live as long as the process. Windows made on a display may still
// call it after it has been replaced, and window threads may still present
// while static objects are being destroyed at exit, so no display is ever
// deleted: only plain pointers here, which nothing destroys at exit.
std::mutex sDisplayLock;
DisplayBackend* sDisplay = nullptr;
DisplayBackend* sDefault = nullptr;
std::vector<DisplayBackend*>* sRetired = nullptr;

void Retire(DisplayBackend* display) {
    if (display == nullptr)
        return;
    if (sRetired == nullptr)
        sRetired = new std::vector<DisplayBackend*>;
    sRetired->push_back(display);
}

} // namespace

DisplayBackend& Display() {
    std::lock_guard lock(sDisplayLock);
    if (sDisplay != nullptr)
        return *sDisplay;
    if (sDefault == nullptr)
        sDefault = new NoDisplay;
    return *sDefault;
}

void SetDisplay(std::unique_ptr<DisplayBackend> display) {
    std::lock_guard lock(sDisplayLock);
    Retire(sDisplay);
    sDisplay = display.release();
}

void SetDefaultDisplay(std::unique_ptr<DisplayBackend> display) {
    std::lock_guard lock(sDisplayLock);
    Retire(sDefault);
    sDefault = display.release();
}

bool HasDisplay() {
    std::lock_guard lock(sDisplayLock);
    return sDisplay != nullptr;
}

} // namespace BPrivate
