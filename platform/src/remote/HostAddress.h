#ifndef _PLATFORM_REMOTE_HOST_ADDRESS_H
#define _PLATFORM_REMOTE_HOST_ADDRESS_H

#include <SupportDefs.h>

#include <string>
#include <string_view>

namespace BPrivate {

// Where another machine's metrics are read, from the address a user gives:
// "HOST", "HOST:PORT", "[IPV6]:PORT" or "http(s)://[user:password@]HOST[:PORT][/path]".
struct HostAddress {
    // The one name of the machine that every message, file and title shows:
    // the host in lower case (an IPv6 address in brackets, in its shortest
    // form), ':' and the port (9100 when none is given), "https://" in front
    // for https only. Never a user name or password.
    std::string key;
    // The address that is asked, without credentials: scheme, host, port and
    // path ("/metrics" when none is given).
    std::string url;
    // The value of the instance label of the host's series on the Prometheus
    // server at url, when that server serves the host's figures; empty when
    // the host's node_exporter does.
    std::string instance;
    // Handed to the HTTP library only, never printed or stored.
    std::string user;
    std::string password;
};

// Reads text into *address. On failure, B_BAD_VALUE with *problem saying why
// in words that never quote a user name or password.
status_t ParseHostAddress(std::string_view text, HostAddress* address, std::string* problem);

// The address of a Prometheus server, "http(s)://[user:password@]SERVER[:PORT][/path]"
// (9090 when no port is given); the url has no '/' at its end, for the query
// API's path to follow.
status_t ParseServerAddress(std::string_view text, HostAddress* address, std::string* problem);

// The key as part of a file name: every byte outside a-z 0-9 . - : [ ] as
// "%XX", so that no key can leave a folder or meet another key's file.
std::string FileNameKey(std::string_view key);

} // namespace BPrivate

#endif // _PLATFORM_REMOTE_HOST_ADDRESS_H
