/*
 * Turns a machine's name into the host that answers for it, and keeps per thread which view's
 * machine calls serve. ArchivedMachine parses the archived name with MachineAddress, then has
 * WatchHost pass the address to the network module. MachineScope sets the thread's pointer and
 * puts the previous one back, so scopes nest. The pointer is borrowed: a machine must outlive the
 * scope that marks it.
 */
#include "remote/ViewMachine.h"

#include <Message.h>
#include <PrintableText.h>

#include "remote/HostAddress.h"
#include "remote/NetworkModule.h"
#include "remote/NodeMetrics.h"

#include <cstdlib>
#include <new>

namespace BPrivate {

namespace {

thread_local const ViewMachine* tMachine = nullptr;

} // namespace

status_t MachineAddress(std::string_view name, HostAddress* address, std::string* problem) {
    const char* server = getenv("SORVANE_PROMETHEUS");
    if (server == nullptr || server[0] == '\0')
        return ParseHostAddress(name, address, problem);
    HostAddress served;
    if (ParseServerAddress(server, &served, problem) != B_OK) {
        *problem = "the server SORVANE_PROMETHEUS names: " + *problem;
        return B_BAD_VALUE;
    }
    if (name.empty() || name.size() > kMaxLabelValue) {
        *problem = "an instance label holds 1 to " + std::to_string(kMaxLabelValue) + " bytes";
        return B_BAD_VALUE;
    }
    // Keeps the server's parsed address and replaces only the instance and the key, so hosts
    // behind one server differ in these two.
    served.instance = name;
    served.key = printable_text(name);
    *address = std::move(served);
    return B_OK;
}

std::string HostField(const HostAddress& address) {
    return address.instance.empty() ? address.url : address.instance;
}

ViewMachine* ArchivedMachine(const BMessage* archive) {
    const char* field = nullptr;
    if (archive == nullptr || archive->FindString(kHostField, &field) != B_OK)
        return nullptr;
    ViewMachine* machine = new (std::nothrow) ViewMachine;
    if (machine == nullptr)
        return nullptr;
    machine->field = field;
    HostAddress address;
    std::string problem;
    // A field that names no host still yields a machine, so the field can be archived again and
    // CurrentHost reports the error instead of falling back to the process's machine.
    machine->status = MachineAddress(field, &address, &problem);
    if (machine->status == B_OK) {
        machine->host = WatchHost(address);
        if (machine->host == nullptr)
            machine->status = B_UNSUPPORTED;
    }
    return machine;
}

RemoteHost* WatchHost(const HostAddress& address) {
    const NetworkModule* module = LoadNetworkModule();
    return module != nullptr ? module->watch(address) : nullptr;
}

const ViewMachine* ThreadMachine() {
    return tMachine;
}

void MarkThreadMachine(const ViewMachine* machine) {
    if (machine != nullptr)
        tMachine = machine;
}

MachineScope::MachineScope(const ViewMachine* machine) : fSaved(tMachine) {
    MarkThreadMachine(machine);
}

MachineScope::~MachineScope() {
    // Also undoes a MarkThreadMachine call made inside the scope.
    tMachine = fSaved;
}

} // namespace BPrivate
