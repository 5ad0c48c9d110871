#ifndef SORVANE_TVAXEN_WINDOW_H
#define SORVANE_TVAXEN_WINDOW_H

#include <Window.h>

// The main window. Closing it saves its position and ends the application; a
// screen change pulls it back within the screen's limits.
class TVaxenWindow : public BWindow {
public:
    TVaxenWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace);
    virtual ~TVaxenWindow();

    virtual bool QuitRequested();
    virtual void ScreenChanged(BRect frame, color_space mode);
};

#endif // SORVANE_TVAXEN_WINDOW_H
