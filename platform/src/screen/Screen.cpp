#include <Screen.h>

#include "display/DisplayBackend.h"

// Only the main screen exists for now: every monitor beyond the primary one
// lies outside the coordinates windows use.
BScreen::BScreen(screen_id id) : fValid(id.id == B_MAIN_SCREEN_ID.id) {}

BScreen::~BScreen() = default;

BRect BScreen::Frame() const {
    return fValid ? BPrivate::Display().ScreenFrame() : BRect();
}

color_space BScreen::ColorSpace() const {
    return fValid ? BPrivate::Display().ScreenColorSpace() : B_NO_COLOR_SPACE;
}
