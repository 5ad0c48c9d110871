#ifndef _PLATFORM_REMOTE_NETWORK_MODULE_H
#define _PLATFORM_REMOTE_NETWORK_MODULE_H

#include "remote/HostAddress.h"
#include "remote/RemoteHost.h"

#include <string>

// The network thread and the HTTP library it uses live in a module of their
// own beside the platform library, loaded only when a program watches another
// host, so that a program showing this machine never loads them.
#define SORVANE_NETWORK_ENTRY "sorvane_network_module"

namespace BPrivate {

struct NetworkModule {
    // The host at address, asked once a second from now on; the same host for
    // the same key. Lives as long as the process.
    RemoteHost* (*watch)(const HostAddress& address);
    // The host watch made for key, or NULL.
    RemoteHost* (*find)(const char* key);
};

typedef const NetworkModule* (*NetworkModuleEntry)();

// The module, loaded on the first call; NULL, once its reason has gone to
// standard error, when it cannot be.
const NetworkModule* LoadNetworkModule();

} // namespace BPrivate

#endif // _PLATFORM_REMOTE_NETWORK_MODULE_H
