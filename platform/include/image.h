#ifndef _IMAGE_H
#define _IMAGE_H

#include <SupportDefs.h>

// A loaded add-on image: a shared library opened at run time. Ids are
// positive and never reused; a negative image_id is a status.
typedef int32 image_id;

enum : int32 {
    B_SYMBOL_TYPE_DATA = 1,
    B_SYMBOL_TYPE_TEXT = 2,
    B_SYMBOL_TYPE_ANY = 5,
};

// The symbol an image defines to say which application signature it serves:
// a NUL-terminated char array with external C linkage. sorvane_add_on() in
// cmake/AddOn.cmake defines it for an image it registers.
#define B_ADD_ON_SIGNATURE_SYMBOL "sorvane_add_on_signature"

// Loads the image at path (a path, never a library name to search for), with
// every symbol resolved at once.
image_id load_add_on(const char* path);
// Loads the image the registry of installed images names for signature, and
// checks that the image carries that signature. B_NAME_NOT_FOUND when the
// signature is not registered, B_MISMATCHED_VALUES when the image does not
// carry it.
image_id load_registered_add_on(const char* signature);
status_t unload_add_on(image_id image);
// Finds a symbol that the image itself defines (not one of the libraries it
// uses) of the given type. B_ENTRY_NOT_FOUND when it has none.
status_t get_image_symbol(image_id image, const char* name, int32 symbolType, void** location);

#endif // _IMAGE_H
