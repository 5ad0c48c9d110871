/*
 * Decides which machine a call serves: the thread's view machine when one is marked, else the one
 * SORVANE_NODE names, else this one. The environment is parsed once into a static that the
 * functions here share, so a later change of the variable has no effect and the pointers handed
 * out stay valid.
 */
#include "remote/WatchedMachine.h"

#include <WatchedMachine.h>

#include "remote/NetworkModule.h"
#include "remote/ViewMachine.h"

#include <cstdlib>

namespace BPrivate {

namespace {

struct Watched {
    status_t status = B_OK;
    bool remote = false;
    HostAddress address;
    std::string fileKey;
    std::string problem;
};

const Watched& ReadEnvironment() {
    static const Watched watched = [] {
        Watched result;
        const char* node = getenv("SORVANE_NODE");
        if (node == nullptr || node[0] == '\0')
            return result;
        result.status = MachineAddress(node, &result.address, &result.problem);
        // A name that fails to parse leaves remote false, so the key functions return NULL as they
        // do for this machine; only status tells the two apart.
        result.remote = result.status == B_OK;
        if (result.remote)
            result.fileKey = FileNameKey(result.address.key);
        return result;
    }();
    return watched;
}

} // namespace

status_t WatchedAddress(const HostAddress** address, std::string* problem) {
    const Watched& watched = ReadEnvironment();
    *address = watched.remote ? &watched.address : nullptr;
    if (watched.status != B_OK)
        *problem = watched.problem;
    return watched.status;
}

status_t CurrentHost(RemoteHost** host) {
    if (const ViewMachine* machine = ThreadMachine()) {
        *host = machine->host;
        return machine->status;
    }
    // Set up on the first call no view machine claims. A NULL is kept too: loading is not tried
    // again here, and later calls for a remote host return B_UNSUPPORTED.
    static RemoteHost* const sHost = [] {
        const Watched& watched = ReadEnvironment();
        const NetworkModule* module = watched.remote ? LoadNetworkModule() : nullptr;
        return module != nullptr ? module->watch(watched.address) : nullptr;
    }();
    *host = sHost;
    const Watched& watched = ReadEnvironment();
    if (watched.status != B_OK)
        return watched.status;
    return watched.remote && sHost == nullptr ? B_UNSUPPORTED : B_OK;
}

} // namespace BPrivate

const char* watched_machine_key() {
    const BPrivate::Watched& watched = BPrivate::ReadEnvironment();
    return watched.remote ? watched.address.key.c_str() : nullptr;
}

const char* watched_machine_file_key() {
    const BPrivate::Watched& watched = BPrivate::ReadEnvironment();
    return watched.remote ? watched.fileKey.c_str() : nullptr;
}
