#include "remote/ViewMachine.h"

#include <Message.h>

#include "remote/HostAddress.h"
#include "remote/NetworkModule.h"

#include <new>

namespace BPrivate {

namespace {

thread_local const ViewMachine* tMachine = nullptr;

} // namespace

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
    machine->status = ParseHostAddress(field, &address, &problem);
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
    tMachine = fSaved;
}

} // namespace BPrivate
