/*
 * Finds the network module in the platform folder, loads it and checks it, once per process: the
 * static in LoadNetworkModule is initialised under the language's own lock, so threads calling
 * together share one Load, and a failure is remembered as NULL, neither tried nor reported again.
 */
#include "remote/NetworkModule.h"

#include "device/DriverModules.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace BPrivate {

namespace {

constexpr char kModuleName[] = "sorvane-network.so";

const NetworkModule* Load() {
    const std::string file = PlatformFolder() + "/" + kModuleName;
    // Kept loaded: the network thread runs in it until the process ends.
    void* image = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (image == nullptr) {
        fprintf(stderr, "%s: network module %s: %s\n", program_invocation_short_name, file.c_str(),
                dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<NetworkModuleEntry>(dlsym(image, SORVANE_NETWORK_ENTRY));
    const NetworkModule* module = entry != nullptr ? entry() : nullptr;
    // Both function pointers are checked here, so a caller that gets a module can call either
    // without testing it.
    if (module == nullptr || module->watch == nullptr || module->find == nullptr) {
        fprintf(stderr, "%s: network module %s: not a usable module\n",
                program_invocation_short_name, file.c_str());
        return nullptr;
    }
    return module;
}

} // namespace

const NetworkModule* LoadNetworkModule() {
    static const NetworkModule* const sModule = Load();
    return sModule;
}

} // namespace BPrivate
