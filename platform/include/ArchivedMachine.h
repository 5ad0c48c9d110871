#ifndef _ARCHIVED_MACHINE_H
#define _ARCHIVED_MACHINE_H

#include <OS.h>

#include <string>

class BMessage;

// Which machine a view made from an archive watches. An archive may name
// another host, as SORVANE_NODE names one for a whole program; the view's
// get_system_info and its devices then serve that host, and its own code
// does not know. An archive that names none watches the machine the program
// watches, and is byte for byte what it was before hosts could be named.

// Names the host at address ("nas", "nas:9100", "[fd00::2]:9100",
// "https://nas:9100/metrics") in the archive, in place of any it named; with
// SORVANE_PROMETHEUS naming a server, address is the value of the host's
// instance label there, kept as it is. A user name or password in the
// address is left out: an archive is stored. B_BAD_VALUE with *problem when
// address names no host.
status_t archive_machine(BMessage* archive, const char* address, std::string* problem);

// The key of the host the archive names ("nas:9100"), empty when it names
// none. B_BAD_VALUE with *problem when what it names is no host.
status_t archived_machine_key(const BMessage* archive, std::string* key, std::string* problem);

// Whether the host the archive names has answered at least once, asking it
// from now on; waits up to timeout for that. B_OK once it has, and for an
// archive that names no host; B_TIMED_OUT when it has not; B_UNSUPPORTED when
// the program cannot watch other hosts (the reason is on standard error);
// B_BAD_VALUE when what it names is no host.
status_t wait_for_archived_machine(const BMessage* archive, bigtime_t timeout);

#endif // _ARCHIVED_MACHINE_H
