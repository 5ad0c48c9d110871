#include "FileSource.h"

#include "storage/Errors.h"
#include "storage/Syscall.h"

#include <PrintableText.h>
#include <StatusText.h>

#include <cctype>
#include <cerrno>
#include <cstring>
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

// A report's lines are a label, a colon and a number, or the word for an
// input the machine lacks; a reader skips white space after the colon.
bool HoldsANumber(const char* text, size_t length) {
    const char* const end = text + length;
    for (const char* colon = static_cast<const char*>(memchr(text, ':', length)); colon != nullptr;
         colon = static_cast<const char*>(memchr(colon + 1, ':', size_t(end - colon - 1)))) {
        const char* value = colon + 1;
        while (value < end && isspace(static_cast<unsigned char>(*value)))
            value++;
        if (value < end && (*value == '+' || *value == '-'))
            value++;
        if (value < end && *value == '.')
            value++;
        if (value < end && isdigit(static_cast<unsigned char>(*value)))
            return true;
        if (end - value >= 4 && memcmp(value, "none", 4) == 0)
            return true;
    }
    return false;
}

} // namespace

status_t FileSource::Open(const std::string& path, std::unique_ptr<ReportSource>* source,
                          std::string* problem) {
    FileDescriptor fd;
    status_t status = Syscall::Open(path.c_str(), O_RDONLY | O_NONBLOCK, 0, &fd);
    struct stat info;
    if (status == B_OK && fstat(fd.Get(), &info) != 0)
        status = StatusForErrno(errno);
    if (status == B_OK && S_ISDIR(info.st_mode))
        status = B_IS_A_DIRECTORY;
    if (status != B_OK) {
        *problem = status_text(status);
        return status;
    }
    if (!S_ISREG(info.st_mode)) {
        *problem = "not a regular file";
        return B_BAD_TYPE;
    }
    char text[4096];
    const ssize_t length = Syscall::ReadAt(fd.Get(), text, sizeof(text), 0);
    if (length < 0) {
        *problem = status_text(status_t(length));
        return status_t(length);
    }
    if (!HoldsANumber(text, size_t(length))) {
        *problem = "holds no number (a report has lines of a label, a colon and a number)";
        return B_BAD_DATA;
    }
    std::unique_ptr<FileSource> file(new FileSource(path));
    file->fFile = std::move(fd);
    file->fFileInfo = info;
    *source = std::move(file);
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
