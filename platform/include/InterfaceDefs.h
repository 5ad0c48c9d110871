#ifndef _INTERFACE_DEFS_H
#define _INTERFACE_DEFS_H

#include <GraphicsDefs.h>

// How a window is framed by the window manager.
enum window_look : int32 {
    B_TITLED_WINDOW_LOOK = 1,
    B_DOCUMENT_WINDOW_LOOK = 2,
    B_MODAL_WINDOW_LOOK = 3,
    B_BORDERED_WINDOW_LOOK = 4,
    B_NO_BORDER_WINDOW_LOOK = 5,
    B_FLOATING_WINDOW_LOOK = 7, // a utility window: small title, stays above its app
};

// How a window stacks against others.
enum window_feel : int32 {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_APP_WINDOW_FEEL = 1,
    B_FLOATING_APP_WINDOW_FEEL = 2,
};

// Window flags; they combine with |.
enum : uint32 {
    B_NOT_MOVABLE = 0x01,
    B_NOT_RESIZABLE = 0x02,
    B_NOT_CLOSABLE = 0x04,
    B_NOT_MINIMIZABLE = 0x08,
    B_NOT_ZOOMABLE = 0x40,
};

enum : uint32 {
    B_CURRENT_WORKSPACE = 0,
};

struct screen_id {
    int32 id;
};

inline constexpr screen_id B_MAIN_SCREEN_ID = {0};

#endif // _INTERFACE_DEFS_H
