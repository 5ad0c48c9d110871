#include "AddOnRegistry.h"

#include "Images.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace BPrivate {

namespace {

// The registry holds a line per installed image; anything near this size is
// not a registry, and reading only part of it could cut a file name short.
constexpr size_t kMaxRegistrySize = 64 * 1024;

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

status_t ReadRegistry(const std::string& path, std::string* text) {
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rbe"));
    if (file == nullptr)
        return B_ENTRY_NOT_FOUND;
    text->resize(kMaxRegistrySize + 1);
    size_t size = fread(text->data(), 1, text->size(), file.get());
    if (ferror(file.get()))
        return B_IO_ERROR;
    if (size > kMaxRegistrySize)
        return B_BAD_DATA;
    text->resize(size);
    return B_OK;
}

bool IsFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\t\0", 3)) == std::string_view::npos;
}

} // namespace

AddOnRegistry AddOnRegistry::Installed() {
    // Without the library's own path there is no registry: guessing one from
    // the working directory would let whoever owns that folder pick the code.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&load_add_on), &info) == 0 || info.dli_fname == nullptr)
        return AddOnRegistry("");
    std::string_view library(info.dli_fname);
    size_t slash = library.rfind('/');
    if (slash == std::string_view::npos)
        return AddOnRegistry("");
    return AddOnRegistry(std::string(library.substr(0, slash)) + "/add-ons");
}

status_t AddOnRegistry::Find(const char* signature, std::string* path) const {
    if (signature == nullptr || signature[0] == '\0' || path == nullptr)
        return B_BAD_VALUE;
    if (fFolder.empty())
        return B_NAME_NOT_FOUND;
    try {
        std::string text;
        // No registry means nothing is installed.
        status_t status = ReadRegistry(fFolder + "/" + kFileName, &text);
        if (status != B_OK)
            return status == B_ENTRY_NOT_FOUND ? B_NAME_NOT_FOUND : status;
        std::string_view rest(text);
        while (!rest.empty()) {
            size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            size_t tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string_view::npos)
                continue;
            std::string_view file = line.substr(tab + 1);
            if (line.substr(0, tab) == signature && IsFileName(file)) {
                *path = fFolder + "/" + std::string(file);
                return B_OK;
            }
        }
        return B_NAME_NOT_FOUND;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

image_id AddOnRegistry::Load(const char* signature) const {
    std::string path;
    if (status_t status = Find(signature, &path); status != B_OK)
        return status;
    image_id image = load_add_on(path.c_str());
    if (image < 0)
        return image;
    // The image must say itself which signature it serves, so that a wrong
    // or replaced file behind a registry line is not taken for it. Reading
    // stops at the symbol's end or its NUL, whichever comes first.
    void* carried = nullptr;
    size_t size = 0;
    size_t length = std::strlen(signature);
    if (GetImageSymbol(image, B_ADD_ON_SIGNATURE_SYMBOL, B_SYMBOL_TYPE_DATA, &carried, &size) !=
            B_OK ||
        strnlen(static_cast<const char*>(carried), size) != length ||
        std::memcmp(carried, signature, length) != 0) {
        unload_add_on(image);
        return B_MISMATCHED_VALUES;
    }
    return image;
}

} // namespace BPrivate

image_id load_registered_add_on(const char* signature) {
    return BPrivate::AddOnRegistry::Installed().Load(signature);
}
