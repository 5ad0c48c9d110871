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

} // namespace

status_t find_directory(directory_which which, BPath* path, bool createIt, BVolume*) {
    if (path == nullptr || which != B_USER_SETTINGS_DIRECTORY)
        return B_BAD_VALUE;
    std::string directory;
    if (const char* config = AbsoluteFromEnvironment("XDG_CONFIG_HOME"))
        directory = config;
    else if (const char* home = AbsoluteFromEnvironment("HOME"))
        directory = std::string(home) + "/.config";
    if (directory.empty()) {
        path->Unset();
        return B_ENTRY_NOT_FOUND;
    }
    // Private to the user, as the XDG rules ask of a folder a program writes
    // into. Its parent is never made: a home that is missing is a broken
    // account, not one to fill in.
    if (createIt) {
        if (status_t status = BPrivate::Syscall::MakeDirectory(directory.c_str(), 0700);
            status != B_OK)
            return status;
    }
    return path->SetTo(directory.c_str());
}
