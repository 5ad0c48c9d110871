#ifndef _HANDLER_H
#define _HANDLER_H

#include <Archivable.h>

#include <string>

class BLooper;
class BMessage;

// Something that receives messages. Belongs to at most one looper, which
// dispatches to it with the looper locked.
class BHandler : public BArchivable {
public:
    explicit BHandler(const char* name = nullptr);
    explicit BHandler(BMessage* archive);
    virtual ~BHandler();

    virtual status_t Archive(BMessage* into, bool deep = true) const;
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const { return fLooper; }
    const char* Name() const { return fName.empty() ? nullptr : fName.c_str(); }
    void SetName(const char* name);

private:
    friend class BLooper;

    std::string fName;
    BLooper* fLooper = nullptr;
};

#endif // _HANDLER_H
