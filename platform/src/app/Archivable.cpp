#include <Archivable.h>

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage*) {}

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage*, bool) const {
    return B_OK;
}

BArchivable* BArchivable::Instantiate(BMessage*) {
    return nullptr;
}
