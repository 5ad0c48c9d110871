#include "device/DriverModules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace BPrivate {

namespace {

std::vector<std::string> ModuleFiles(const std::string& folder) {
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return files;
    while (const dirent* entry = readdir(dir)) {
        size_t length = strlen(entry->d_name);
        if (length > 3 && strcmp(entry->d_name + length - 3, ".so") == 0)
            files.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

// A module that cannot be used is left out with one line on standard error,
// since a driver that silently vanishes is hard to diagnose.
const sorvane_driver_module* LoadModule(const std::string& file) {
    // Modules stay loaded: open devices and their cookies point into them.
    void* image = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (image == nullptr) {
        fprintf(stderr, "sorvane: driver module %s: %s\n", file.c_str(), dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<sorvane_get_driver_function>(dlsym(image, SORVANE_DRIVER_ENTRY));
    const sorvane_driver_module* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || module->abi != SORVANE_DRIVER_ABI ||
        module->published_paths == nullptr || module->open == nullptr || module->read == nullptr ||
        module->close == nullptr) {
        fprintf(stderr, "sorvane: driver module %s: not a usable driver\n", file.c_str());
        dlclose(image);
        return nullptr;
    }
    return module;
}

} // namespace

// Found through the dynamic loader, so that the build tree and an installed
// tree need no configured path.
std::string PlatformFolder() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&PlatformFolder), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    std::string library(info.dli_fname);
    std::string::size_type slash = library.rfind('/');
    return slash == std::string::npos ? std::string(".") : library.substr(0, slash);
}

const std::vector<const sorvane_driver_module*>& DriverModules() {
    static std::vector<const sorvane_driver_module*> modules;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        for (const std::string& file : ModuleFiles(PlatformFolder() + "/drivers")) {
            if (const sorvane_driver_module* module = LoadModule(file))
                modules.push_back(module);
        }
    });
    return modules;
}

} // namespace BPrivate
