#include "FileSource.h"

#include "storage/Errors.h"
#include "storage/Syscall.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace BPrivate::Lm78 {

status_t FileSource::Open(const std::string& path, std::unique_ptr<ReportSource>* source) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return StatusForErrno(errno);
    if (S_ISDIR(info.st_mode))
        return B_IS_A_DIRECTORY;
    source->reset(new FileSource(path));
    return B_OK;
}

ssize_t FileSource::Report(char* buffer, size_t size) {
    // Non-blocking, so that a FIFO named as the report cannot stall the reader.
    FileDescriptor fd;
    if (status_t status = Syscall::Open(fPath.c_str(), O_RDONLY | O_NONBLOCK, 0, &fd);
        status != B_OK)
        return status;
    size_t length = 0;
    while (length < size) {
        const ssize_t result = Syscall::Read(fd.Get(), buffer + length, size - length);
        if (result < 0)
            return length > 0 ? static_cast<ssize_t>(length) : result;
        if (result == 0)
            break;
        length += static_cast<size_t>(result);
    }
    return static_cast<ssize_t>(length);
}

void FileSource::Explain(std::string& text) {
    text += "source: the report file " + fPath + ", served as it stands\n";
}

} // namespace BPrivate::Lm78
