/*
 * Turns an archive back into a view, and reports on standard error each one that fails.
 * Reconstitute returns whether the replicant stays on the shelf, with or without a view, and
 * passes a live view's image to the caller. SayDropped reports in the same form for callers that
 * reject an archive themselves.
 */
#include "ShelfReplicant.h"

#include "ShelfFile.h"

#include <Archivable.h>
#include <StatusText.h>
#include <View.h>

#include <cerrno>
#include <cstdio>

namespace {

// Why an archive did not come back, from the status instantiate_object left.
const char* Reason(const BMessage& archive, status_t status) {
    type_code type = 0;
    switch (status) {
    case B_NAME_NOT_FOUND:
        return "no image is installed for its signature";
    case B_MISMATCHED_VALUES:
        return "the image installed for its signature does not carry it";
    case B_ENTRY_NOT_FOUND:
        return "no image at hand has its class";
    case B_ERROR:
        return "its class refused the archive";
    case B_BAD_VALUE:
        if (archive.GetInfo("add_on", &type) == B_OK && type != B_STRING_TYPE)
            return "the add-on field is not a string";
        return "it names no class";
    default:
        return status_text(status);
    }
}

void Say(const std::string& path, size_t number, const BMessage& archive, const std::string& why,
         bool kept) {
    fprintf(stderr, "shelf: %s: replicant %zu (%s from %s) left out: %s; %s\n", path.c_str(),
            number, ShelfFile::ClassOf(archive).c_str(), ShelfFile::SignatureOf(archive).c_str(),
            why.c_str(), kept ? "kept for a later start" : "dropped");
}

} // namespace

bool Reconstitute(const std::string& path, size_t number, ShelfEntry* entry,
                  std::vector<image_id>* images) {
    // Instantiation gets a copy, so the entry's archive stays as it was.
    BMessage archive(entry->archive);
    image_id image = -1;
    errno = 0;
    BArchivable* object = instantiate_object(&archive, &image);
    BView* view = dynamic_cast<BView*>(object);
    // errno is read at once, before deleting or unloading can change it.
    const status_t status = object == nullptr ? status_t(errno) : B_OK;
    if (object != nullptr && view == nullptr)
        delete object;
    // The image holds the object's code, so a rejected object is deleted before its image is
    // unloaded.
    if (image >= 0) {
        if (view != nullptr)
            images->push_back(image);
        else
            unload_add_on(image);
    }
    if (view != nullptr) {
        entry->view = view;
        return true;
    }
    // A missing or mismatched image may be put right by a later start, so the archive is kept; a
    // refusal, a bad archive or an object that is no view is dropped.
    const bool kept = object == nullptr && status != B_ERROR && status != B_BAD_VALUE;
    Say(path, number, entry->archive,
        object != nullptr ? "it is not a view" : Reason(entry->archive, status), kept);
    return kept;
}

void SayDropped(const std::string& path, size_t number, const BMessage& archive,
                const std::string& why) {
    Say(path, number, archive, why, false);
}
