#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>

// A screen of the display. The main screen's frame has its left-top at
// (0, 0): BRect(0, 0, width - 1, height - 1).
class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    ~BScreen();

    bool IsValid() const { return fValid; }

    BRect Frame() const;
    color_space ColorSpace() const;

private:
    bool fValid;
};

#endif // _SCREEN_H
