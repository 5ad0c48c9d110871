/*
 * Holds a message it owns and a handler it does not, and posts the message to that handler's
 * looper on request.
 */
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

BInvoker::BInvoker() : fMessage(nullptr), fTarget(nullptr) {}

BInvoker::BInvoker(BMessage* message, BHandler* target) : fMessage(message), fTarget(target) {}

BInvoker::~BInvoker() {
    delete fMessage;
}

void BInvoker::SetMessage(BMessage* message) {
    // Setting the message already held must not delete it.
    if (message == fMessage)
        return;
    delete fMessage;
    fMessage = message;
}

status_t BInvoker::Invoke(BMessage* message) {
    if (message == nullptr)
        message = fMessage;
    if (message == nullptr)
        return B_BAD_VALUE;
    if (fTarget == nullptr || fTarget->Looper() == nullptr)
        return B_BAD_HANDLER;
    // The looper queues a copy, so the stored message can be sent again.
    return fTarget->Looper()->PostMessage(message, fTarget);
}
