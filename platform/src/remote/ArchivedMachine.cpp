/*
 * Keeps a remote host's address in a field of a message and reads it back, either as the host's
 * key or to wait for that host's answer. Both readers go through ArchivedAddress and turn its
 * B_NAME_NOT_FOUND into B_OK, so an archive without the field is no error.
 */
#include <ArchivedMachine.h>

#include <Message.h>

#include "remote/HostAddress.h"
#include "remote/RemoteHost.h"
#include "remote/ViewMachine.h"

namespace {

// The archive's host as an address: B_NAME_NOT_FOUND when it names none.
status_t ArchivedAddress(const BMessage* archive, BPrivate::HostAddress* address,
                         std::string* problem) {
    const char* field = nullptr;
    if (archive == nullptr)
        return B_BAD_VALUE;
    if (archive->FindString(BPrivate::kHostField, &field) != B_OK)
        return B_NAME_NOT_FOUND;
    return BPrivate::MachineAddress(field, address, problem);
}

} // namespace

status_t archive_machine(BMessage* archive, const char* address, std::string* problem) {
    BPrivate::HostAddress host;
    if (archive == nullptr || address == nullptr)
        return B_BAD_VALUE;
    if (const status_t status = BPrivate::MachineAddress(address, &host, problem); status != B_OK)
        return status;
    // AddString appends to the values a name already has and FindString reads the first, so an old
    // host left here would win over the new one. The address has parsed by now; a bad one leaves
    // the archive as it was.
    archive->RemoveName(BPrivate::kHostField);
    return archive->AddString(BPrivate::kHostField, BPrivate::HostField(host).c_str());
}

status_t archived_machine_key(const BMessage* archive, std::string* key, std::string* problem) {
    BPrivate::HostAddress address;
    const status_t status = ArchivedAddress(archive, &address, problem);
    // Cleared before the status is looked at: an empty key means no host with B_OK, and a failure
    // otherwise.
    key->clear();
    if (status == B_NAME_NOT_FOUND)
        return B_OK;
    if (status == B_OK)
        *key = address.key;
    return status;
}

status_t wait_for_archived_machine(const BMessage* archive, bigtime_t timeout) {
    BPrivate::HostAddress address;
    std::string problem;
    const status_t status = ArchivedAddress(archive, &address, &problem);
    if (status == B_NAME_NOT_FOUND)
        return B_OK;
    if (status != B_OK)
        return status;
    BPrivate::RemoteHost* host = BPrivate::WatchHost(address);
    if (host == nullptr)
        return B_UNSUPPORTED;
    return host->WaitForAnswer(timeout) ? B_OK : B_TIMED_OUT;
}
