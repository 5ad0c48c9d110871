#include "FileSource.h"

#include "storage/Errors.h"
#include "storage/Syscall.h"

#include <PrintableText.h>

#include <cerrno>
#include <fcntl.h>

namespace BPrivate::Lm78 {

namespace {

// Reads the whole content of an open file that is not a regular file, up to
// size bytes; the length, or a negative status when nothing was read.
ssize_t ReadAll(int fd, char* buffer, size_t size) {
    size_t length = 0;
    while (length < size) {
        const ssize_t result = Syscall::Read(fd, buffer + length, size - length);
        if (result < 0)
            return length > 0 ? static_cast<ssize_t>(length) : result;
        if (result == 0)
            break;
        length += static_cast<size_t>(result);
    }
    return static_cast<ssize_t>(length);
}

} // namespace

status_t FileSource::Open(const std::string& path, std::unique_ptr<ReportSource>* source) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return StatusForErrno(errno);
    if (S_ISDIR(info.st_mode))
        return B_IS_A_DIRECTORY;
    source->reset(new FileSource(path));
    return B_OK;
}

bool FileSource::StillAtPath(const struct stat& info) const {
    return fFile.IsValid() && info.st_dev == fFileInfo.st_dev && info.st_ino == fFileInfo.st_ino &&
           info.st_mode == fFileInfo.st_mode && info.st_uid == fFileInfo.st_uid &&
           info.st_gid == fFileInfo.st_gid;
}

ssize_t FileSource::Report(char* buffer, size_t size) {
    struct stat info;
    if (stat(fPath.c_str(), &info) != 0) {
        fFile.Reset();
        return StatusForErrno(errno);
    }
    // Only a regular file is kept, and its mode is part of what must match.
    if (StillAtPath(info))
        return Syscall::ReadAt(fFile.Get(), buffer, size, 0);
    fFile.Reset();
    return ReadOnce(buffer, size);
}

ssize_t FileSource::ReadOnce(char* buffer, size_t size) {
    // Non-blocking, so that a FIFO named as the report cannot stall the reader.
    FileDescriptor fd;
    if (status_t status = Syscall::Open(fPath.c_str(), O_RDONLY | O_NONBLOCK, 0, &fd);
        status != B_OK)
        return status;
    // What was opened may differ from what the look at the path saw.
    struct stat info;
    if (fstat(fd.Get(), &info) != 0)
        return StatusForErrno(errno);
    if (!S_ISREG(info.st_mode))
        return ReadAll(fd.Get(), buffer, size);
    // A regular file gives all it holds up to size in one read.
    const ssize_t length = Syscall::ReadAt(fd.Get(), buffer, size, 0);
    fFile = std::move(fd);
    fFileInfo = info;
    return length;
}

void FileSource::Explain(std::string& text) {
    text += "source: the report file " + printable_text(fPath) + ", served as it stands\n";
}

} // namespace BPrivate::Lm78
