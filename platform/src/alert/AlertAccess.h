#ifndef _PRIVATE_ALERT_ACCESS_H
#define _PRIVATE_ALERT_ACCESS_H

#include <Alert.h>

#include "alert/AlertLayout.h"

#include <string>

namespace BPrivate {

// The platform's way into an alert.
class AlertAccess {
public:
    static const std::string& Text(const BAlert* alert) { return alert->fText; }
    static const AlertLayout& Layout(const BAlert* alert);
};

} // namespace BPrivate

#endif // _PRIVATE_ALERT_ACCESS_H
