#ifndef SHELF_FILE_H
#define SHELF_FILE_H

#include <Message.h>

#include <string>
#include <vector>

// The shelf file keeps the archives of the replicants on the shelf, in their
// order: the 4 bytes "SHLF", a version (a little-endian uint32, 1), then for
// each replicant the length of its archive (a little-endian uint32) and the
// archive as a flattened message. Lengths let a reader step over one damaged
// archive and keep the ones after it.
namespace ShelfFile {

// The largest archive a shelf keeps; a length beyond it is damage.
inline constexpr size_t kMaxArchiveSize = 1 << 20;

struct Contents {
    std::vector<BMessage> archives;
    // One line for each archive left out, and why, without the program's name.
    std::vector<std::string> problems;
};

// Reads the shelf at path. A missing file is an empty shelf, and so is
// anything but a regular file at the path (a FIFO, a device, a folder), with
// a line in problems. Archives that cannot be read are left out with a line
// in problems, and the others kept; a failure is returned only when the file
// exists but cannot be read at all.
status_t Read(const std::string& path, Contents* contents);

// Replaces the shelf at path with these archives, all at once: a failure
// leaves the file as it was. Through a symbolic link the file it names is
// replaced and the link stays. B_BAD_TYPE when the path holds anything but
// a regular file, which is left alone; B_BAD_VALUE when an archive is larger
// than a shelf keeps, and then size, when given, says how large the shelf
// would have been.
status_t Write(const std::string& path, const std::vector<BMessage>& archives,
               size_t* size = nullptr);

// One archive as a file of its own holds it: its flattened message alone.
// B_BAD_DATA for a file that holds anything else, B_BAD_TYPE for a path that
// holds no regular file.
status_t ReadArchive(const std::string& path, BMessage* archive);
status_t WriteArchive(const std::string& path, const BMessage& archive);

// What a failure of the calls above means, for a message; size as Write gave
// it.
std::string Failure(status_t status, size_t size = 0);

// The class name an archive asks for, as printable text; "?" for none.
std::string ClassOf(const BMessage& archive);
// The signature in "add_on", as printable text; "-" for none.
std::string SignatureOf(const BMessage& archive);

} // namespace ShelfFile

#endif // SHELF_FILE_H
