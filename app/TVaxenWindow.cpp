/*
 * Ties the window's quit and screen-change hooks to the placement functions of WindowPosition.
 */
#include "TVaxenWindow.h"

#include "WindowPosition.h"

#include <Application.h>
#include <Message.h>

TVaxenWindow::TVaxenWindow(BRect frame, const char* title, window_look look, window_feel feel,
                           uint32 flags, uint32 workspace)
    : BWindow(frame, title, look, feel, flags, workspace) {}

TVaxenWindow::~TVaxenWindow() {}

bool TVaxenWindow::QuitRequested() {
    // Comes before the return: once this hook answers true, the window is destroyed.
    SaveWindowPosition(this);
    be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}

void TVaxenWindow::ScreenChanged(BRect frame, color_space) {
    KeepOnScreen(this, frame);
}
