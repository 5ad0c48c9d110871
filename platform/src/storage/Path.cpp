/*
 * Keeps a path as absolute, tidied text beside a status that says whether it may be used. The work
 * is on text alone: nothing checks that the path exists, and "." and ".." stay as written. Until
 * SetTo succeeds, Append returns the stored status and both getters return nullptr.
 */
#include <Path.h>

#include <unistd.h>

#include <climits>

namespace {

// Drops repeated and trailing slashes, keeping a lone "/".
std::string Tidy(const std::string& path) {
    std::string tidy;
    tidy.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !tidy.empty() && tidy.back() == '/')
            continue;
        tidy.push_back(c);
    }
    if (tidy.size() > 1 && tidy.back() == '/')
        tidy.pop_back();
    return tidy;
}

} // namespace

BPath::BPath() : fStatus(B_NO_INIT) {}

BPath::BPath(const char* path) : fStatus(B_NO_INIT) {
    SetTo(path);
}

BPath::BPath(const BPath& other) = default;

BPath& BPath::operator=(const BPath& other) = default;

BPath::~BPath() = default;

status_t BPath::SetTo(const char* path) {
    Unset();
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    if (path[0] == '/') {
        fPath = Tidy(path);
    } else {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) == nullptr)
            return fStatus = B_ENTRY_NOT_FOUND;
        fPath = Tidy(std::string(cwd) + "/" + path);
    }
    return fStatus = B_OK;
}

status_t BPath::Append(const char* leaf, bool) {
    if (fStatus != B_OK)
        return fStatus;
    if (leaf == nullptr || leaf[0] == '\0')
        return B_OK;
    // An absolute leaf is refused with the path and its status left as they were.
    if (leaf[0] == '/')
        return B_BAD_VALUE;
    // Tidy absorbs the extra slash when the path is the root: "/" and "a" join as "//a" and become
    // "/a".
    fPath = Tidy(fPath + "/" + leaf);
    return B_OK;
}

void BPath::Unset() {
    fPath.clear();
    fStatus = B_NO_INIT;
}

const char* BPath::Path() const {
    return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const {
    if (fStatus != B_OK)
        return nullptr;
    const std::string::size_type slash = fPath.rfind('/');
    // In "/a/b" the last slash is at 2, so the leaf starts at 3. The root is its own leaf, not an
    // empty string.
    return fPath.c_str() + (fPath.size() == 1 ? 0 : slash + 1);
}
