/*
 * Keeps a handler's name and ties its lifetime to its looper: a handler that is destroyed leaves
 * the looper's list.
 */
#include <Handler.h>

#include <Looper.h>
#include <Message.h>

BHandler::BHandler(const char* name) {
    SetName(name);
}

BHandler::BHandler(BMessage* archive) : BArchivable(archive) {}

BHandler::~BHandler() {
    // A looper lists itself as a handler, but its BLooper part is already gone when this
    // destructor runs.
    if (fLooper != nullptr && fLooper != this)
        fLooper->RemoveHandler(this);
}

status_t BHandler::Archive(BMessage* into, bool deep) const {
    return BArchivable::Archive(into, deep);
}

// A message nobody handles ends here.
void BHandler::MessageReceived(BMessage*) {}

void BHandler::SetName(const char* name) {
    fName = name != nullptr ? name : "";
}
