#ifndef _TESTING_ALERTS_H
#define _TESTING_ALERTS_H

#include <Alert.h>

#include <string>
#include <vector>

// Lets tests see the alerts that are on screen and answer them the way a
// user would, through the display's events. Waits are in real time, whatever
// clock a test has put in place of system_time's.
namespace BPrivate::Testing {

struct AlertButtonInfo {
    std::string label;
    BRect frame; // in the alert window's coordinates
};

struct AlertInfo {
    uint64 id;       // names the alert while it is open
    BWindow* window; // valid only while the alert is open
    std::string title;
    std::string text;               // as given
    std::vector<std::string> lines; // as shown, one per line
    std::vector<AlertButtonInfo> buttons;
    alert_type type;
};

// The alerts on screen, oldest first. An alert is on screen from its first
// drawing until it begins to close.
std::vector<AlertInfo> OpenAlerts();

// Waits up to timeout microseconds until exactly count alerts are on screen;
// true when they are.
bool WaitForAlertCount(size_t count, bigtime_t timeout);

// A click in the middle of the alert's button, delivered as the display
// delivers one. B_BAD_VALUE when no alert on screen has that id, or it has no
// such button.
status_t ClickAlertButton(uint64 id, int32 index);
// A key press, as its code point (Return is '\n'). B_BAD_VALUE when no alert
// on screen has that id.
status_t PressAlertKey(uint64 id, uint32 key);

} // namespace BPrivate::Testing

#endif // _TESTING_ALERTS_H
