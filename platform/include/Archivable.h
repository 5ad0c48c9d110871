#ifndef _ARCHIVABLE_H
#define _ARCHIVABLE_H

#include <SupportDefs.h>
#include <image.h>

class BMessage;

// An object that can be kept in a message and rebuilt from it. A class that
// supports this overrides Archive (calling its base's first) and provides
// `static BArchivable* Instantiate(BMessage*)`, which checks the archive with
// validate_instantiation and returns a new object, or NULL.
class BArchivable {
public:
    BArchivable();
    explicit BArchivable(BMessage* from);
    virtual ~BArchivable();

    // Records the object's class name, as written in C++, in the string field
    // "class". B_BAD_VALUE without a message.
    virtual status_t Archive(BMessage* into, bool deep = true) const;
    static BArchivable* Instantiate(BMessage* from);
};

typedef BArchivable* (*instantiation_func)(BMessage* archive);

// True when the archive's "class" field names className. Otherwise false,
// with nothing else touched: not the archive, not errno.
bool validate_instantiation(BMessage* from, const char* className);

// Rebuilds an object from its archive through its class's Instantiate. When
// the archive has an "add_on" string, that signature is looked up in the
// registry of installed add-on images, and only the image registered for it
// is loaded and searched; its id goes to *id (negative when no image was
// loaded), and the image stays loaded until the host unloads it, which it may
// do once the object is gone. Without "add_on", the code already loaded in
// the process is searched. On failure returns NULL, sets errno to the status
// (B_BAD_VALUE for a missing or malformed class name, B_NAME_NOT_FOUND for a
// signature that is not registered, B_MISMATCHED_VALUES for an image that does
// not carry its signature, B_ENTRY_NOT_FOUND when the class has no
// Instantiate there, B_ERROR when Instantiate refused the archive), and leaves
// nothing loaded.
BArchivable* instantiate_object(BMessage* from, image_id* id);
BArchivable* instantiate_object(BMessage* from);

#endif // _ARCHIVABLE_H
