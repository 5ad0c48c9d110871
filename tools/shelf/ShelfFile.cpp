/*
 * Turns replicant archives into the bytes of a shelf file and back. Read checks the header and
 * then walks the records, turning damage into lines in problems and failed reads into a status.
 * Write builds the whole file in memory before ReplaceFile touches the disk, so an archive that
 * cannot be flattened costs nothing on it. ReadArchive and WriteArchive go through the same
 * helpers, with neither header nor length around the archive.
 */
#include "ShelfFile.h"

#include <File.h>
#include <StatusText.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ShelfFile {

namespace {

constexpr char kMagic[4] = {'S', 'H', 'L', 'F'};
constexpr uint32 kVersion = 1;
constexpr size_t kHeaderSize = 8;

// The failures a new file beside the shelf's can meet.
status_t StatusForErrno(int error) {
    if (error == EACCES || error == EPERM || error == EROFS)
        return B_PERMISSION_DENIED;
    return error == ENOSPC ? B_DEVICE_FULL : B_IO_ERROR;
}

// Lowest byte first whatever the machine's own order: 300, which is 0x12c, becomes 2c 01 00 00.
void PutUint32(uint32 value, char* bytes) {
    for (int i = 0; i < 4; i++)
        bytes[i] = char((value >> (8 * i)) & 0xff);
}

uint32 GetUint32(const char* bytes) {
    uint32 value = 0;
    // Through uint8 first, as a plain char may be signed: a byte 0xff would otherwise widen to
    // 0xffffffff and set the higher bytes too.
    for (int i = 0; i < 4; i++)
        value |= uint32(uint8(bytes[i])) << (8 * i);
    return value;
}

// Reads up to size bytes, fewer only at the end of the file: the count, or a
// negative status.
ssize_t ReadFully(BFile& file, char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        // One read may give less than was asked for, so only a length of 0 counts as the end.
        const ssize_t length = file.Read(buffer + done, size - done);
        if (length < 0)
            return length;
        if (length == 0)
            break;
        done += size_t(length);
    }
    return ssize_t(done);
}

// One flattened message that fills the bytes exactly and names a class.
status_t Unflatten(const std::string& bytes, BMessage* archive) {
    // Works on a message of its own, so that the caller's archive is unchanged on failure.
    // Comparing the flattened size refuses bytes left over after a message that is otherwise good.
    BMessage message;
    if (message.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK ||
        message.FlattenedSize() != ssize_t(bytes.size()) ||
        !message.HasData("class", B_STRING_TYPE))
        return B_BAD_DATA;
    *archive = message;
    return B_OK;
}

// Checks the size before growing bytes. When Flatten itself fails, bytes keeps the grown tail, so
// a caller has to drop the string, as both callers here do.
status_t AppendFlattened(const BMessage& archive, std::string* bytes) {
    const ssize_t size = archive.FlattenedSize();
    if (size < 0 || size_t(size) > kMaxArchiveSize)
        return B_BAD_VALUE;
    const size_t start = bytes->size();
    bytes->resize(start + size_t(size));
    return archive.Flatten(bytes->data() + start, size);
}

// Writes bytes to a new file beside path and moves it over path, so that a
// reader sees the old file or the new one and never a part of either. The
// platform's files have no flush to the disk or rename, hence the system
// calls.
status_t ReplaceFile(const std::string& path, const std::string& bytes) {
    // The file a link names is the one replaced, so that the link (a dotfile
    // manager's) stays; a path that names nothing yet is made.
    std::string target = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        target = resolved;
        free(resolved);
    }
    struct stat info;
    // A stat that fails is let through, since a path with no file yet is a normal first save.
    if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return B_BAD_TYPE;
    // In the target's own folder, because rename cannot move a file from one file system to
    // another.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return StatusForErrno(errno);
    size_t done = 0;
    int error = 0;
    // write may take only part of the bytes, and the loop goes on from there. An interrupted call
    // is tried again; a write that takes nothing counts as an I/O error, so the loop cannot spin.
    while (done < bytes.size() && error == 0) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0)
            done += size_t(written);
        else if (written == 0 || errno != EINTR)
            error = written == 0 ? EIO : errno;
    }
    // The data goes to the disk before the rename, or a crash could leave the shelf's name on a
    // file whose contents never arrived.
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    // Closed on every path, but an earlier error is kept as the one to report.
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return StatusForErrno(error);
    }
    return B_OK;
}

std::string Printable(const char* text) {
    std::string shown;
    for (const char* c = text; *c != '\0' && shown.size() < 255; c++)
        shown += *c >= 0x20 && *c < 0x7f ? *c : '?';
    return shown;
}

} // namespace

status_t Read(const std::string& path, Contents* contents) {
    contents->archives.clear();
    contents->problems.clear();
    BFile file(path.c_str(), B_READ_ONLY);
    if (file.InitCheck() == B_ENTRY_NOT_FOUND)
        return B_OK;
    if (file.InitCheck() == B_IS_A_DIRECTORY || (file.InitCheck() == B_OK && !file.IsFile())) {
        contents->problems.push_back("not a regular file; the shelf starts empty");
        return B_OK;
    }
    if (file.InitCheck() != B_OK)
        return file.InitCheck();

    char header[kHeaderSize];
    ssize_t length = ReadFully(file, header, sizeof(header));
    if (length < 0)
        return status_t(length);
    // An empty file counts as an empty shelf, with no line in problems.
    if (length == 0)
        return B_OK;
    // The length is tested first, since after a short read the rest of header is unset.
    if (size_t(length) < kHeaderSize || memcmp(header, kMagic, sizeof(kMagic)) != 0 ||
        GetUint32(header + 4) != kVersion) {
        contents->problems.push_back("not a shelf file; every replicant in it is left out");
        return B_OK;
    }

    auto leftOut = [contents](int32 number, const char* why) {
        contents->problems.push_back("replicant " + std::to_string(number) + why);
    };
    try {
        std::string bytes;
        // Counts records in the file, not archives kept: with the second one damaged, the next is
        // still reported as replicant 3.
        for (int32 number = 1;; number++) {
            char size[4];
            length = ReadFully(file, size, sizeof(size));
            if (length < 0)
                return status_t(length);
            // No bytes at all where a length would start is the regular end; one to three bytes
            // mean a cut file.
            if (length == 0)
                break;
            if (size_t(length) < sizeof(size)) {
                leftOut(number, " left out: the file is cut short");
                break;
            }
            // Past a wrong length nothing tells where the next archive starts.
            const uint32 archiveSize = GetUint32(size);
            // Tested before the resize, so that a damaged length cannot ask for gigabytes of
            // memory.
            if (archiveSize == 0 || archiveSize > kMaxArchiveSize) {
                leftOut(number, " and any after it left out: damaged length");
                break;
            }
            bytes.resize(archiveSize);
            length = ReadFully(file, bytes.data(), archiveSize);
            if (length < 0)
                return status_t(length);
            if (size_t(length) < archiveSize) {
                leftOut(number, " left out: the file is cut short");
                break;
            }
            BMessage archive;
            // The whole record has been read by now, so the file stands at the next length and the
            // loop can go on.
            if (Unflatten(bytes, &archive) != B_OK) {
                leftOut(number, " left out: damaged archive");
                continue;
            }
            contents->archives.push_back(archive);
        }
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t Write(const std::string& path, const std::vector<BMessage>& archives, size_t* size) {
    size_t total = kHeaderSize;
    bool tooLarge = false;
    // Goes through every archive even after one is too large, so that the total is complete.
    // Archives of 100 and 50 bytes give 8 + 104 + 54 = 166.
    for (const BMessage& archive : archives) {
        const ssize_t archiveSize = archive.FlattenedSize();
        total += sizeof(uint32) + size_t(std::max(archiveSize, ssize_t(0)));
        tooLarge = tooLarge || archiveSize < 0 || size_t(archiveSize) > kMaxArchiveSize;
    }
    // The only path that sets size; after any other result it holds what the caller put there.
    if (tooLarge) {
        if (size != nullptr)
            *size = total;
        return B_BAD_VALUE;
    }
    try {
        std::string bytes(kMagic, sizeof(kMagic));
        bytes.reserve(total);
        char number[4];
        PutUint32(kVersion, number);
        bytes.append(number, sizeof(number));
        for (const BMessage& archive : archives) {
            PutUint32(uint32(archive.FlattenedSize()), number);
            bytes.append(number, sizeof(number));
            if (status_t status = AppendFlattened(archive, &bytes); status != B_OK)
                return status;
        }
        return ReplaceFile(path, bytes);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t ReadArchive(const std::string& path, BMessage* archive) {
    BFile file(path.c_str(), B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return file.InitCheck();
    if (!file.IsFile())
        return B_BAD_TYPE;
    try {
        // One byte more than an archive may have shows a file that is larger.
        std::string bytes(kMaxArchiveSize + 1, '\0');
        const ssize_t length = ReadFully(file, bytes.data(), bytes.size());
        if (length < 0)
            return status_t(length);
        // A file of exactly 1048576 bytes passes; one more byte read is enough to refuse it,
        // however long the file is.
        if (size_t(length) > kMaxArchiveSize)
            return B_BAD_DATA;
        bytes.resize(size_t(length));
        return Unflatten(bytes, archive);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

status_t WriteArchive(const std::string& path, const BMessage& archive) {
    try {
        std::string bytes;
        if (status_t status = AppendFlattened(archive, &bytes); status != B_OK)
            return status;
        return ReplaceFile(path, bytes);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
}

std::string Failure(status_t status, size_t size) {
    switch (status) {
    case B_BAD_DATA:
        return "not an archive of a replicant";
    case B_BAD_TYPE:
        return "not a regular file";
    case B_BAD_VALUE:
        // Without a size, as after WriteArchive, B_BAD_VALUE gets the general status text below.
        if (size > 0)
            return "the shelf is too large to save: " + std::to_string(size) + " bytes";
        break;
    default:
        break;
    }
    return status_text(status);
}

std::string ClassOf(const BMessage& archive) {
    const char* name = nullptr;
    return archive.FindString("class", &name) == B_OK ? Printable(name) : "?";
}

std::string SignatureOf(const BMessage& archive) {
    const char* signature = nullptr;
    return archive.FindString("add_on", &signature) == B_OK ? Printable(signature) : "-";
}

} // namespace ShelfFile
