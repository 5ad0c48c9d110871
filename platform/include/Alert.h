#ifndef _ALERT_H
#define _ALERT_H

#include <Window.h>

#include <memory>
#include <string>

class BInvoker;

namespace BPrivate {
class AlertAccess;
class AlertView;
struct AlertAnswer;
struct AlertLayout;
} // namespace BPrivate

// The icon an alert shows beside its text.
enum alert_type {
    B_INFO_ALERT = 1, // a blue disc with a white "i"
    B_STOP_ALERT = 2, // a red octagon with a white "!"
};

// How wide an alert's buttons are.
enum button_width {
    B_WIDTH_AS_USUAL = 0, // as wide as the label needs, and never narrower than usual
};

// A small window of its own that shows a text beside an icon, with up to
// three buttons; the last one given is the default, pressed by Return or
// Enter as well as by a click. The text is wrapped to the window's width,
// and its line feeds start new lines.
//
// An alert runs in its own window thread, so it works before the
// application's loop runs and while the caller holds another window's lock.
// It deletes itself when it closes: when a button is pressed, or when the
// window is closed or asked to quit, which counts as pressing the default
// button.
class BAlert : public BWindow {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = NULL,
           const char* button2 = NULL, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    virtual ~BAlert();

    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    virtual bool QuitRequested();

    // Shows the alert and waits until it has closed. Returns the index of
    // the button pressed, or -1 when the alert could not be shown.
    int32 Go();
    // Shows the alert and returns at once. The alert takes ownership of
    // invoker (which may be null); when a button is pressed, a copy of the
    // invoker's message with the button's index in the int32 field "which"
    // goes to its target. B_OK, or the failure when the alert could not be
    // shown, in which case it has deleted itself all the same.
    status_t Go(BInvoker* invoker);

    int32 CountButtons() const;
    alert_type Type() const { return fType; }

private:
    friend class BPrivate::AlertAccess;
    friend class BPrivate::AlertView;

    BAlert(const char* title, const char* text, alert_type type, BPrivate::AlertLayout layout);

    // Called in the alert's thread.
    void Press(int32 index);
    void Answer(int32 index);
    status_t Open();

    std::string fText;
    alert_type fType;
    BPrivate::AlertView* fView;
    BInvoker* fInvoker = nullptr;
    bool fAnswered = false;
    int32 fChosen = -1;
    std::shared_ptr<BPrivate::AlertAnswer> fAnswer;
};

#endif // _ALERT_H
