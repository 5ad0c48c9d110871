#include "display/DisplayBackend.h"
#include "display/OffscreenBackend.h"

#include <mutex>

namespace BPrivate {

static std::mutex sDisplayLock;
static std::unique_ptr<DisplayBackend> sDisplay;

DisplayBackend& Display() {
    std::lock_guard lock(sDisplayLock);
    if (!sDisplay)
        sDisplay = std::make_unique<OffscreenBackend>(1920, 1080);
    return *sDisplay;
}

void SetDisplay(std::unique_ptr<DisplayBackend> display) {
    std::lock_guard lock(sDisplayLock);
    sDisplay = std::move(display);
}

} // namespace BPrivate
