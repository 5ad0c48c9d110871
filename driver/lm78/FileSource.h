#ifndef LM78_FILE_SOURCE_H
#define LM78_FILE_SOURCE_H

#include "ReportSource.h"

#include <memory>
#include <string>

namespace BPrivate::Lm78 {

// Serves the current content of a file, read afresh on every device read and
// served as it stands.
class FileSource : public ReportSource {
public:
    // B_ENTRY_NOT_FOUND when the file does not exist: then there is no device.
    static status_t Open(const std::string& path, std::unique_ptr<ReportSource>* source);

    ssize_t Report(char* buffer, size_t size) override;
    void Explain(std::string& text) override;

private:
    explicit FileSource(const std::string& path) : fPath(path) {}

    std::string fPath;
};

} // namespace BPrivate::Lm78

#endif // LM78_FILE_SOURCE_H
