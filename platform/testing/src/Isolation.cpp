/*
 * Runs a check in a forked child that first enters Linux namespaces of its own, so the caller's
 * ids and mounts stay as they were. RunInChild calls enter, then check, and gets the message back
 * through a pipe and the verdict through the exit status. The other functions are steps for the
 * child: each returns an empty string on success, or the reason it could not. EnterPrivateMounts
 * has to come before the mounting steps, since it gives the child its own mount tree.
 */
#include "testing/Isolation.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace BPrivate::Testing {

namespace {

bool WriteText(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    // The kernel takes an id map in a single write, so a short write counts as failure.
    const bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        close(fd);
    return written;
}

std::string Failed(const char* what) {
    return std::string(what) + ": " + strerror(errno);
}

// Enters a user namespace (and a mount namespace when mounts) in which uid
// and gid stand for the ids the process had.
std::string EnterUser(uid_t uid, gid_t gid, bool mounts) {
    // Read before unshare: in the new namespace the ids have no mapping until the maps are
    // written.
    const std::string outerUid = std::to_string(geteuid()), outerGid = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER | (mounts ? CLONE_NEWNS : 0)) != 0)
        return Failed("unshare");
    // Without privileges, gid_map is accepted only once setgroups is denied. A map line holds
    // inside id, outside id and length, such as "0 1000 1".
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", std::to_string(uid) + " " + outerUid + " 1") ||
        !WriteText("/proc/self/gid_map", std::to_string(gid) + " " + outerGid + " 1"))
        return Failed("identity maps");
    if (mounts && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Failed("private mounts");
    return std::string();
}

} // namespace

ChildResult RunInChild(const std::function<std::string()>& enter,
                       const std::function<std::string()>& check) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return {false, Failed("pipe")};
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return {false, Failed("fork")};
    }
    if (child == 0) {
        close(report[0]);
        // A hung child is killed by SIGALRM, which the parent reports as a death.
        alarm(60);
        std::string message = enter();
        const bool refused = !message.empty();
        if (!refused)
            message = check();
        (void)!write(report[1], message.data(), message.size());
        // Skips the exit handlers and stdio buffers inherited from the parent.
        _exit(refused ? 77 : message.empty() ? 0 : 1);
    }
    // While the parent held this end open, its read loop would never see end of file.
    close(report[1]);
    ChildResult result;
    char buffer[256];
    // Drained before waitpid, or a message larger than the pipe's buffer would block both
    // processes.
    for (ssize_t got; (got = read(report[0], buffer, sizeof(buffer))) > 0;)
        result.failure.append(buffer, size_t(got));
    close(report[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return {false, "the child died: " + result.failure};
    result.refused = WEXITSTATUS(status) == 77;
    if (WEXITSTATUS(status) != 0 && !result.refused && result.failure.empty())
        result.failure = "the child failed";
    return result;
}

std::string EnterPrivateMounts() {
    return EnterUser(geteuid(), getegid(), true);
}

std::string EnterUserWithoutEntry(uid_t uid) {
    if (std::string refused = EnterUser(uid, uid, false); !refused.empty())
        return refused;
    if (getpwuid(geteuid()) != nullptr)
        return "uid " + std::to_string(geteuid()) + " has a password entry here";
    return std::string();
}

std::string MountEmptyFolder(const std::string& folder, size_t size) {
    std::string options = "mode=0700";
    if (size > 0)
        options += ",size=" + std::to_string(size);
    if (mount("empty", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return Failed(("tmpfs over " + folder).c_str());
    return std::string();
}

std::string BindFile(const std::string& from, const std::string& to) {
    if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return Failed(("bind " + from + " over " + to).c_str());
    return std::string();
}

} // namespace BPrivate::Testing
