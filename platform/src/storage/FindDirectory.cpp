#include <FindDirectory.h>
#include <Path.h>

#include "storage/Syscall.h"

#include <cstdlib>
#include <string>

namespace {

// An environment value that names an absolute directory, or nullptr. The XDG
// rules ignore relative values.
const char* AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// The home directory: $HOME when it is set, else the one the password
// database gives the user, as the shell would; "" when neither names an
// absolute folder.
std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home[0] == '/' ? home : "";
    return BPrivate::Syscall::DatabaseHome();
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool createIt, BVolume*) {
    if (path == nullptr || which != B_USER_SETTINGS_DIRECTORY)
        return B_BAD_VALUE;
    std::string directory;
    if (const char* config = AbsoluteFromEnvironment("XDG_CONFIG_HOME"))
        directory = config;
    else if (const std::string home = HomeDirectory(); !home.empty())
        directory = home + "/.config";
    if (directory.empty()) {
        path->Unset();
        return B_ENTRY_NOT_FOUND;
    }
    // Private to the user, as the XDG rules ask of a folder a program writes
    // into. Its parent is never made: a home that is missing is a broken
    // account, not one to fill in.
    // The path is set also when the folder cannot be made, so that the
    // caller can say which one.
    if (status_t status = path->SetTo(directory.c_str()); status != B_OK || !createIt)
        return status;
    return BPrivate::Syscall::MakeDirectory(directory.c_str(), 0700);
}
