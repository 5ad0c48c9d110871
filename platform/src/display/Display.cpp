#include "display/DisplayBackend.h"
#include "display/OffscreenBackend.h"

#include <mutex>
#include <vector>

namespace BPrivate {

// Displays live as long as the process. Windows made on a display may still
// call it after it has been replaced, and window threads may still present
// while static objects are being destroyed at exit, so no display is ever
// deleted: only plain pointers here, which nothing destroys at exit.
static std::mutex sDisplayLock;
static DisplayBackend* sDisplay = nullptr;
static std::vector<DisplayBackend*>* sRetired = nullptr;
static bool sInstalled = false;

DisplayBackend& Display() {
    std::lock_guard lock(sDisplayLock);
    if (sDisplay == nullptr)
        sDisplay = new OffscreenBackend(1920, 1080);
    return *sDisplay;
}

void SetDisplay(std::unique_ptr<DisplayBackend> display) {
    std::lock_guard lock(sDisplayLock);
    if (sDisplay != nullptr) {
        if (sRetired == nullptr)
            sRetired = new std::vector<DisplayBackend*>;
        sRetired->push_back(sDisplay);
    }
    sDisplay = display.release();
    sInstalled = true;
}

bool HasDisplay() {
    std::lock_guard lock(sDisplayLock);
    return sInstalled;
}

} // namespace BPrivate
