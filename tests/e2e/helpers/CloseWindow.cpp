// e2e-close-window WINDOW-ID: asks the window on $DISPLAY to close, with the
// WM_DELETE_WINDOW message a window manager's close button sends. Works with
// or without a window manager. Exit status 0 when sent.
#include "E2eHarness.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long window = argc == 2 ? strtoul(argv[1], &end, 0) : 0;
    if (argc != 2 || end == argv[1] || *end != 0 || window == 0) {
        fprintf(stderr, "usage: e2e-close-window WINDOW-ID\n");
        return 2;
    }
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "e2e-close-window: cannot open the display named by DISPLAY\n");
        return 1;
    }
    E2e::SendDeleteWindow(display, Window(window));
    XCloseDisplay(display);
    return 0;
}
