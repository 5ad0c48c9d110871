#ifndef _PRIVATE_ALERT_WATCHER_H
#define _PRIVATE_ALERT_WATCHER_H

class BAlert;

namespace BPrivate {

// Follows the alerts a process shows: told in the alert's thread when an
// alert comes on screen (its first drawing has been presented) and when it
// begins to be destroyed. No watcher is in place unless one is set.
class AlertWatcher {
public:
    virtual void Shown(BAlert* alert) = 0;
    virtual void Closing(BAlert* alert) = 0;

protected:
    ~AlertWatcher() = default;
};

// NULL removes the watcher. Safe from any thread; the watcher must outlive
// every alert it may hear of.
void SetAlertWatcher(AlertWatcher* watcher);

} // namespace BPrivate

#endif // _PRIVATE_ALERT_WATCHER_H
