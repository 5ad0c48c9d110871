#ifndef _PLATFORM_REMOTE_WATCHED_MACHINE_H
#define _PLATFORM_REMOTE_WATCHED_MACHINE_H

#include "remote/HostAddress.h"
#include "remote/RemoteHost.h"

#include <string>

namespace BPrivate {

// The host SORVANE_NODE names, read once per process: B_OK with *address
// NULL when it is unset or empty (this machine); B_BAD_VALUE with *problem
// when it names no host.
status_t WatchedAddress(const HostAddress** address, std::string* problem);

// The host whose figures a call made now serves: get_system_info and the
// opening of a device ask here, and only here, which machine they serve: the
// host of the view whose hook or archive constructor runs on this thread when
// its archive named one, else the one SORVANE_NODE names. B_OK with *host
// NULL for this machine; the first call for a host starts asking it.
// B_BAD_VALUE when the name in use names no host, B_UNSUPPORTED when the
// network module cannot be loaded (its reason is on standard error).
status_t CurrentHost(RemoteHost** host);

} // namespace BPrivate

#endif // _PLATFORM_REMOTE_WATCHED_MACHINE_H
