#ifndef LM78_FILE_SOURCE_H
#define LM78_FILE_SOURCE_H

#include "ReportSource.h"

#include "storage/FileDescriptor.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace BPrivate::Lm78 {

// Serves the current content of a file, read afresh on every device read and
// served as it stands.
//
// A regular file stays open between reads while the path still names it with
// the same owner and mode, so that a read costs a look at the path and one
// read from the start; a file renamed over it, or a change of owner or mode,
// opens the path again, with the open's own checks. Anything else at the path
// (a FIFO, a folder) is opened for each read.
class FileSource : public ReportSource {
public:
    // Fails, with the reason in problem, when the path names no file that a
    // report can come from: it does not exist, cannot be read, is not a
    // regular file, or holds no number after a label. What the file holds
    // later is served as it stands.
    static status_t Open(const std::string& path, std::unique_ptr<ReportSource>* source,
                         std::string* problem);

    ssize_t Report(char* buffer, size_t size) override;
    void Explain(std::string& text) override;

private:
    explicit FileSource(const std::string& path) : fPath(path) {}

    // Whether the file kept open is the one at the path, as info shows it.
    bool StillAtPath(const struct stat& info) const;
    ssize_t ReadOnce(char* buffer, size_t size);

    std::string fPath;
    FileDescriptor fFile;
    struct stat fFileInfo = {};
};

} // namespace BPrivate::Lm78

#endif // LM78_FILE_SOURCE_H
