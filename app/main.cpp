// Sorvane: the floating "BP6 CPU Monitor" window with the processor load bars
// and the hardware monitor's readings.

#include "TVaxenWindow.h"
#include "WindowPosition.h"

#include <Application.h>
#include <Screen.h>

#include <Signature.h>
#include <TVaxenView.h>

int main(int, char**) {
    BApplication app(AppSig);

    TVaxenWindow* window = new TVaxenWindow(BRect(0, 0, 1, 1), "BP6 CPU Monitor",
                                            B_FLOATING_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
                                            B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE);
    window->SetSizeLimits(1.0, 9999.0, 1.0, 9999.0);
    window->ResizeTo(214.0, 46.0);

    float left;
    float top;
    LoadWindowPosition(&left, &top);

    TVaxenView* view = new TVaxenView(BRect(0, 0, 214, 46));
    window->AddChild(view);
    window->MoveTo(left, top);

    // The monitor the stored position lies on, or the nearest one.
    BScreen* screen = new BScreen(window);
    KeepOnScreen(window, screen->Frame());
    delete screen;

    window->Show();
    app.Run();
    return 0;
}
