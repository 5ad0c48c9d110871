#include "Images.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <new>
#include <string>

namespace {

// Loaded images by id. dlopen handles are reference counted by the loader;
// the table only hands out ids that name one load each.
class ImageTable {
public:
    image_id Add(void* handle) {
        std::lock_guard lock(fLock);
        image_id id = fNextId++;
        fHandles.emplace(id, handle);
        return id;
    }

    void* Take(image_id id) {
        std::lock_guard lock(fLock);
        auto found = fHandles.find(id);
        if (found == fHandles.end())
            return nullptr;
        void* handle = found->second;
        fHandles.erase(found);
        return handle;
    }

    void* Handle(image_id id) const {
        std::lock_guard lock(fLock);
        auto found = fHandles.find(id);
        return found != fHandles.end() ? found->second : nullptr;
    }

private:
    mutable std::mutex fLock;
    std::map<image_id, void*> fHandles;
    image_id fNextId = 1;
};

ImageTable& Images() {
    static ImageTable table;
    return table;
}

bool TypeMatches(unsigned char elfType, int32 symbolType) {
    bool code = elfType == STT_FUNC || elfType == STT_GNU_IFUNC;
    switch (symbolType) {
    case B_SYMBOL_TYPE_TEXT:
        return code;
    case B_SYMBOL_TYPE_DATA:
        return elfType == STT_OBJECT;
    default:
        return true;
    }
}

// Checks what the loader found for name: of the asked type, and, when owner
// is given, defined in that object itself. dlsym on a handle also searches
// the libraries the image depends on, which an image must not answer for.
status_t CheckSymbol(void* address, int32 symbolType, const link_map* owner, size_t* size) {
    Dl_info info;
    void* symbolEntry = nullptr;
    void* linkMap = nullptr;
    if (dladdr1(address, &info, &symbolEntry, RTLD_DL_SYMENT) == 0 || symbolEntry == nullptr ||
        dladdr1(address, &info, &linkMap, RTLD_DL_LINKMAP) == 0)
        return B_ENTRY_NOT_FOUND;
    const auto* symbol = static_cast<const ElfW(Sym)*>(symbolEntry);
    const auto* definedIn = static_cast<const link_map*>(linkMap);
    if (owner != nullptr && definedIn != owner)
        return B_ENTRY_NOT_FOUND;
    if (!TypeMatches(ELF64_ST_TYPE(symbol->st_info), symbolType))
        return B_BAD_TYPE;
    if (size != nullptr)
        *size = symbol->st_size;
    return B_OK;
}

bool IsSymbolType(int32 symbolType) {
    return symbolType == B_SYMBOL_TYPE_DATA || symbolType == B_SYMBOL_TYPE_TEXT ||
           symbolType == B_SYMBOL_TYPE_ANY;
}

// Looks name up in a loader scope (an image's, or the process's) and checks
// what it finds.
status_t Resolve(void* scope, const link_map* owner, const char* name, int32 symbolType,
                 void** location, size_t* size) {
    if (name == nullptr || location == nullptr || !IsSymbolType(symbolType))
        return B_BAD_VALUE;
    void* address = dlsym(scope, name);
    if (address == nullptr)
        return B_ENTRY_NOT_FOUND;
    status_t status = CheckSymbol(address, symbolType, owner, size);
    if (status == B_OK)
        *location = address;
    return status;
}

} // namespace

image_id load_add_on(const char* path) {
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    try {
        // A name without a slash would make the loader search the library
        // path; an add-on is always a file, so it is taken as one.
        std::string file = std::string(path).find('/') == std::string::npos
                               ? std::string("./") + path
                               : std::string(path);
        struct stat status;
        if (stat(file.c_str(), &status) != 0)
            return B_ENTRY_NOT_FOUND;
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return B_BAD_DATA;
        return Images().Add(handle);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t unload_add_on(image_id image) {
    void* handle = Images().Take(image);
    if (handle == nullptr)
        return B_BAD_VALUE;
    return dlclose(handle) == 0 ? B_OK : B_ERROR;
}

status_t get_image_symbol(image_id image, const char* name, int32 symbolType, void** location) {
    return BPrivate::GetImageSymbol(image, name, symbolType, location, nullptr);
}

namespace BPrivate {

status_t GetImageSymbol(image_id image, const char* name, int32 symbolType, void** location,
                        size_t* size) {
    void* handle = Images().Handle(image);
    if (handle == nullptr)
        return B_BAD_VALUE;
    link_map* owner = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &owner) != 0)
        return B_ERROR;
    return Resolve(handle, owner, name, symbolType, location, size);
}

status_t FindLoadedSymbol(const char* name, int32 symbolType, void** location) {
    return Resolve(RTLD_DEFAULT, nullptr, name, symbolType, location, nullptr);
}

} // namespace BPrivate
