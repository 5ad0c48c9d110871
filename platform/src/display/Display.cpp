#include "display/DisplayBackend.h"
#include "display/OffscreenBackend.h"

#include <mutex>
#include <vector>

namespace BPrivate {

static std::mutex sDisplayLock;
static std::unique_ptr<DisplayBackend> sDisplay;
// Displays that were replaced. Windows made on them may still live and call
// them, so they stay until the process ends.
static std::vector<std::unique_ptr<DisplayBackend>> sRetired;
static bool sInstalled = false;

DisplayBackend& Display() {
    std::lock_guard lock(sDisplayLock);
    if (!sDisplay)
        sDisplay = std::make_unique<OffscreenBackend>(1920, 1080);
    return *sDisplay;
}

void SetDisplay(std::unique_ptr<DisplayBackend> display) {
    std::lock_guard lock(sDisplayLock);
    if (sDisplay)
        sRetired.push_back(std::move(sDisplay));
    sDisplay = std::move(display);
    sInstalled = true;
}

bool HasDisplay() {
    std::lock_guard lock(sDisplayLock);
    return sInstalled;
}

} // namespace BPrivate
