#ifndef SHELF_REPLICANT_H
#define SHELF_REPLICANT_H

#include "ShelfWindow.h"

#include <image.h>

#include <string>
#include <vector>

// Brings one archive of the shelf at path back through the registry of
// installed images, into entry->view, its image into *images. An archive that
// does not come back is said so on a line of its own; it stays on the shelf
// for a later start when its image is what failed (installing the image
// brings it back), and is dropped when the archive itself is at fault. False
// when it is dropped.
bool Reconstitute(const std::string& path, size_t number, ShelfEntry* entry,
                  std::vector<image_id>* images);

// Says that the archive was dropped and why.
void SayDropped(const std::string& path, size_t number, const BMessage& archive,
                const std::string& why);

#endif // SHELF_REPLICANT_H
