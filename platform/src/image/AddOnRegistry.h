#ifndef SORVANE_PLATFORM_ADD_ON_REGISTRY_H
#define SORVANE_PLATFORM_ADD_ON_REGISTRY_H

#include <image.h>

#include <string>

namespace BPrivate {

// The registry of installed add-on images: a folder holding the images (or
// links to them) and a text file "registry" in it with one line per image,
// "signature<TAB>file name". A file name is a name in that folder, never a
// path, so an entry cannot reach outside it. Blank lines and lines starting
// with '#' are ignored, and so is any line that breaks these rules. The first
// line for a signature wins.
class AddOnRegistry {
public:
    static constexpr const char* kFileName = "registry";

    explicit AddOnRegistry(std::string folder) : fFolder(std::move(folder)) {}

    // The registry installed with the platform library: the folder add-ons
    // next to the library file, in the build tree as installed.
    static AddOnRegistry Installed();

    const std::string& Folder() const { return fFolder; }

    // The path of the image registered for signature. B_NAME_NOT_FOUND when
    // none is (no registry file included), B_BAD_DATA for a file too large
    // to be one.
    status_t Find(const char* signature, std::string* path) const;
    // Loads the image registered for signature and checks that it carries
    // that signature.
    image_id Load(const char* signature) const;

private:
    std::string fFolder;
};

} // namespace BPrivate

#endif // SORVANE_PLATFORM_ADD_ON_REGISTRY_H
