#ifndef SORVANE_WINDOW_POSITION_H
#define SORVANE_WINDOW_POSITION_H

#include <Rect.h>

class BWindow;

// The name of the settings file in the user settings directory.
extern const char* SettingsFileName;

// The window frame's left and top as stored by the last quit. A coordinate
// that cannot be read takes 1,000,000, beyond any screen.
void LoadWindowPosition(float* left, float* top);
// Writes the window frame's left and top over the first eight bytes of the
// settings file, creating it, and the settings folder, when missing. A save
// that fails says so on standard error, with the path and the reason, and
// leaves no file of its own making behind.
void SaveWindowPosition(BWindow* window);
// Pulls the window back within the limits of the screen frame, the frame of
// the monitor it is on: not left of or above it, and no further than 143
// pixels from its right and 49 from its bottom.
void KeepOnScreen(BWindow* window, BRect screenFrame);

#endif // SORVANE_WINDOW_POSITION_H
