#ifndef _PLATFORM_PRIVATE_DIRECTORY_H
#define _PLATFORM_PRIVATE_DIRECTORY_H

#include <SupportDefs.h>

#include "storage/FileDescriptor.h"

#include <string>

namespace BPrivate {

// Opens path as a folder fit to hold the user's locks and sockets: an absolute
// path to a real directory (not a link to one) that belongs to this user and
// that neither the group nor others may write to, since whoever can replace
// what is in it can take a lock away or answer in our place. The checks are
// made on the open descriptor, so the folder checked is the folder used. On
// success *dirFd holds a close-on-exec descriptor of the folder.
status_t OpenPrivateDirectory(const char* path, FileDescriptor* dirFd);

// The user's own folder for when no runtime folder serves: "sorvane-<uid>" in
// $TMPDIR when that is absolute, else in /tmp, made 0700 when missing and then
// opened as above. *path names it.
status_t OpenUserTemporaryDirectory(std::string* path, FileDescriptor* dirFd);

// The longest name a caller keeps in the runtime folder: a folder whose path
// leaves less room than this in a unix socket's address is passed over.
constexpr size_t kRuntimeNameMax = 48;

// The folder for the user's locks and sockets, by one rule for all of them:
// $XDG_RUNTIME_DIR when it is absolute and fit; else the user's folder under
// the temporary folder, as above; else, when another user took that name
// first, ".sorvane-<host>" in the home directory the password database gives;
// else, when there is no such home or no fit folder in it, ".sorvane-<host>"
// in $HOME when that is absolute and belongs to this user (the environment
// may name anything, so a home of another user is never used). A folder
// that is unfit is passed over for the next, never refused outright: a
// misconfigured runtime folder must not keep the user from running us.
// *path names the folder chosen.
status_t OpenRuntimeDirectory(std::string* path, FileDescriptor* dirFd);

} // namespace BPrivate

#endif // _PLATFORM_PRIVATE_DIRECTORY_H
