#include <Screen.h>
#include <Window.h>

#include "display/DisplayBackend.h"

// The main screen, or the monitor a window is on. Screens other than these
// have no id of their own.
BScreen::BScreen(screen_id id) : fValid(id.id == B_MAIN_SCREEN_ID.id) {}

BScreen::BScreen(const BWindow* window) : fValid(window != nullptr), fWindow(window) {}

BScreen::~BScreen() = default;

BRect BScreen::Frame() const {
    if (!fValid)
        return BRect();
    const BRect main = BPrivate::Display().ScreenFrame();
    return fWindow != nullptr ? BPrivate::Display().MonitorFrame(fWindow->Frame(), main) : main;
}

color_space BScreen::ColorSpace() const {
    return fValid ? BPrivate::Display().ScreenColorSpace() : B_NO_COLOR_SPACE;
}
