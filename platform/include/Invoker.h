#ifndef _INVOKER_H
#define _INVOKER_H

#include <SupportDefs.h>

class BHandler;
class BMessage;

// Sends a message of its own to a target handler, through the looper the
// target belongs to. The invoker owns its message; the target must outlive
// every Invoke.
class BInvoker {
public:
    BInvoker();
    // Takes ownership of message.
    BInvoker(BMessage* message, BHandler* target);
    virtual ~BInvoker();

    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Takes ownership of message and deletes the one it replaces.
    void SetMessage(BMessage* message);
    BMessage* Message() const { return fMessage; }
    void SetTarget(BHandler* target) { fTarget = target; }
    BHandler* Target() const { return fTarget; }

    // Posts a copy of message, or of the invoker's own message when it is
    // null, to the target. B_BAD_VALUE with no message at all, B_BAD_HANDLER
    // when there is no target or the target is in no looper.
    virtual status_t Invoke(BMessage* message = NULL);

private:
    BMessage* fMessage;
    BHandler* fTarget;
};

#endif // _INVOKER_H
