#ifndef _PRIVATE_ALERT_REGISTRY_H
#define _PRIVATE_ALERT_REGISTRY_H

#include <Alert.h>

#include "alert/AlertLayout.h"

#include <functional>

namespace BPrivate {

// The alerts that are on screen. An alert is listed
// once its first drawing has been presented and unlisted when it begins to
// be destroyed; while a visitor runs, no listed alert can be unlisted.
void ListOpenAlert(BAlert* alert);
void UnlistOpenAlert(BAlert* alert);
void ForEachOpenAlert(const std::function<void(BAlert* alert)>& visit);
// Waits up to timeout microseconds of real time until exactly count alerts
// are listed; true when they are.
bool WaitForOpenAlertCount(size_t count, bigtime_t timeout);

// The platform's way into an alert.
class AlertAccess {
public:
    static const std::string& Text(const BAlert* alert) { return alert->fText; }
    static const AlertLayout& Layout(const BAlert* alert);
};

} // namespace BPrivate

#endif // _PRIVATE_ALERT_REGISTRY_H
