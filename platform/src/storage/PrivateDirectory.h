#ifndef _PLATFORM_PRIVATE_DIRECTORY_H
#define _PLATFORM_PRIVATE_DIRECTORY_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// Opens path as a folder fit to hold the user's locks and sockets: an absolute
// path to a real directory (not a link to one) that belongs to this user and
// that neither the group nor others may write to, since whoever can replace
// what is in it can take a lock away or answer in our place. The checks are
// made on the open descriptor, so the folder checked is the folder used. On
// success *dirFd is a close-on-exec descriptor of the folder, the caller's to
// close.
status_t OpenPrivateDirectory(const char* path, int* dirFd);

// The user's own folder for when no runtime folder serves: "sorvane-<uid>" in
// $TMPDIR when that is absolute, else in /tmp, made 0700 when missing and then
// opened as above. *path names it.
status_t OpenUserTemporaryDirectory(std::string* path, int* dirFd);

} // namespace BPrivate

#endif // _PLATFORM_PRIVATE_DIRECTORY_H
