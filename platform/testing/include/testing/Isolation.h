#ifndef _TESTING_ISOLATION_H
#define _TESTING_ISOLATION_H

#include <sys/types.h>

#include <functional>
#include <string>

// Checks that need a private user and mount namespace (a fake file over a
// system file, a folder over a home, a user id no password database knows)
// run in a child process, so that nothing they change reaches the test.
namespace BPrivate::Testing {

// What a check run in a child found. refused is set when the child could not
// enter the namespaces it needed; failure says why, or what went wrong.
struct ChildResult {
    bool refused = false;
    std::string failure; // "" when every check held
};

// Runs enter, then check, in a child process; each returns "" or what went
// wrong. The child ends within a minute whatever it waits for.
ChildResult RunInChild(const std::function<std::string()>& enter,
                       const std::function<std::string()>& check);

// Becomes, in a private user and mount namespace, the same user as before;
// mounts made afterwards are seen by this process and its children only.
std::string EnterPrivateMounts();
// Becomes, in a private user namespace, the user id given, which no password
// database may list, as a container running a bare uid; the files of the user
// before are this user's there.
std::string EnterUserWithoutEntry(uid_t uid);
// An empty tmpfs over the folder, within the private mounts; size 0 is
// unlimited.
std::string MountEmptyFolder(const std::string& folder, size_t size = 0);
// The file at from in place of the file at to, within the private mounts.
std::string BindFile(const std::string& from, const std::string& to);

} // namespace BPrivate::Testing

// Root can always enter the namespaces, so there a refusal is a fault.
#define SKIP_WHERE_REFUSED(result)                                                                 \
    do {                                                                                           \
        if ((result).refused) {                                                                    \
            ASSERT_NE(geteuid(), 0u) << (result).failure;                                          \
            GTEST_SKIP() << "this machine refuses a private user and mount namespace: "            \
                         << (result).failure;                                                      \
        }                                                                                          \
    } while (false)

#endif // _TESTING_ISOLATION_H
