#ifndef _PRIVATE_ALERT_VIEW_H
#define _PRIVATE_ALERT_VIEW_H

#include <Alert.h>
#include <View.h>

#include "alert/AlertLayout.h"

namespace BPrivate {

// The whole content of an alert: the band with the icon, the text and the
// buttons. It takes the alert's keys and clicks and tells the alert which
// button was pressed.
class AlertView : public BView {
public:
    AlertView(BAlert* alert, AlertLayout layout);

    void Draw(BRect updateRect) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MouseDown(BPoint where) override;

    const AlertLayout& Layout() const { return fLayout; }

private:
    void DrawButton(int32 index);

    BAlert* fAlert;
    AlertLayout fLayout;
};

// Paints the icon for type with its left-top corner at leftTop; a type
// without an icon paints nothing.
void DrawAlertIcon(BView* view, alert_type type, BPoint leftTop);

} // namespace BPrivate

#endif // _PRIVATE_ALERT_VIEW_H
