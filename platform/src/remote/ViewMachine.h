#ifndef _PLATFORM_REMOTE_VIEW_MACHINE_H
#define _PLATFORM_REMOTE_VIEW_MACHINE_H

#include <SupportDefs.h>

#include <string>

#include <string_view>

class BMessage;

namespace BPrivate {

class RemoteHost;
struct HostAddress;

// The machine a name names, as SORVANE_NODE or an archive's host field holds
// it: a node_exporter's address, or, with SORVANE_PROMETHEUS naming a
// server, the instance label of the host's series there (its key is that
// value, control bytes escaped). B_BAD_VALUE with *problem when it names
// none.
status_t MachineAddress(std::string_view name, HostAddress* address, std::string* problem);

// What an archive's host field keeps of an address: never a user name or
// password.
std::string HostField(const HostAddress& address);

// The archive field in which a view keeps the host it watches: the address
// without its user name or password. A view without it watches the machine
// the process watches.
inline constexpr char kHostField[] = "_host";

// The machine one view watches, kept by a view whose archive named a host.
struct ViewMachine {
    // The field as the archive held it, archived again as it was.
    std::string field;
    // B_OK, or B_BAD_VALUE when the field names no host.
    status_t status = B_OK;
    RemoteHost* host = nullptr;
};

// The view machine of archive's host field, its host asked from now on;
// NULL when the archive has none (or memory ran out).
ViewMachine* ArchivedMachine(const BMessage* archive);

// The host at address, asked from now on; NULL when the network module
// cannot be loaded (its reason is on standard error).
RemoteHost* WatchHost(const HostAddress& address);

// The view machine calls made on this thread serve, NULL when they serve the
// process's own.
const ViewMachine* ThreadMachine();

// Calls on this thread serve machine from now on (nothing changes for NULL),
// until the scope around them ends.
void MarkThreadMachine(const ViewMachine* machine);

// While it lives, calls on this thread serve machine (or, for NULL, what they
// served before); then what they served before.
class MachineScope {
public:
    explicit MachineScope(const ViewMachine* machine);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

private:
    const ViewMachine* fSaved;
};

} // namespace BPrivate

#endif // _PLATFORM_REMOTE_VIEW_MACHINE_H
