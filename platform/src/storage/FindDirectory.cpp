#include <FindDirectory.h>
#include <Path.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// An environment value that names an absolute directory, or nullptr. The XDG
// rules ignore relative values.
const char* AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// Creates the directory and its missing parents, private to the user.
status_t CreateDirectories(const std::string& path) {
    for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return errno == EACCES ? B_PERMISSION_DENIED : B_ERROR;
        if (slash == std::string::npos)
            return B_OK;
    }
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
    if (createIt) {
        if (status_t status = CreateDirectories(directory); status != B_OK)
            return status;
    }
    return path->SetTo(directory.c_str());
}
