#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BWindow;

// A screen of the display. The main screen's frame has its left-top at
// (0, 0): BRect(0, 0, width - 1, height - 1). The screen of a window is the
// monitor it is on (the one that holds most of it, else the nearest), in the
// same coordinates; with one monitor it is the main screen.
class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    explicit BScreen(const BWindow* window);
    ~BScreen();

    bool IsValid() const { return fValid; }

    BRect Frame() const;
    color_space ColorSpace() const;

private:
    bool fValid;
    const BWindow* fWindow = nullptr;
};

#endif // _SCREEN_H
