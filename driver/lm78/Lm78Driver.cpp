// The LM78 hardware-monitor driver: serves the sensor report at
// /dev/misc/lm78, one open at a time, and at /dev/misc/lm78-sources a
// description of which input feeds each line of the report.

#include "DeviceLock.h"
#include "FileSource.h"
#include "SensorsSource.h"
#include "SimulatedSource.h"
#include "SourceChoice.h"

#include <File.h>
#include <drivers/DeviceDriver.h>
#include <drivers/Lm78Report.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace BPrivate::Lm78 {

namespace {

using Lm78Report::kDevicePath;
using Lm78Report::kSourcesPath;

// Room for any report a chip produces and for a report file of a sensible size;
// a longer file is served up to this length.
constexpr size_t kReportCapacity = 4096;

class OpenFile {
public:
    virtual ~OpenFile() = default;
    virtual ssize_t Read(int64 position, void* buffer, size_t size) = 0;
};

// Every read returns the whole current report from its first byte, whatever
// the caller's file position: readers never seek.
class ReportFile : public OpenFile {
public:
    explicit ReportFile(std::unique_ptr<ReportSource> source) : fSource(std::move(source)) {}

    status_t Lock() { return fLock.Acquire(); }

    ssize_t Read(int64, void* buffer, size_t size) override {
        ssize_t length = fSource->Report(fReport, sizeof(fReport));
        if (length < 0)
            return length;
        size_t moved = static_cast<size_t>(length) < size ? static_cast<size_t>(length) : size;
        memcpy(buffer, fReport, moved);
        return static_cast<ssize_t>(moved);
    }

private:
    std::unique_ptr<ReportSource> fSource;
    DeviceLock fLock;
    char fReport[kReportCapacity];
};

// The description is made when the path opens and read like a file. It ends
// by naming the process that holds the device, as the lock is the driver's
// own and no other tool can tell.
class SourcesFile : public OpenFile {
public:
    explicit SourcesFile(ReportSource& source) {
        source.Explain(fText);
        if (pid_t holder = DeviceLock::Holder(); holder > 0)
            fText += "in use by: " + std::to_string(holder) + "\n";
    }

    ssize_t Read(int64 position, void* buffer, size_t size) override {
        if (position < 0 || static_cast<size_t>(position) >= fText.size())
            return 0;
        size_t moved = fText.size() - static_cast<size_t>(position);
        if (moved > size)
            moved = size;
        memcpy(buffer, fText.data() + position, moved);
        return static_cast<ssize_t>(moved);
    }

private:
    std::string fText;
};

bool SourceAvailable(const SourceChoice& choice) {
    struct stat info;
    switch (choice.kind) {
    case SourceKind::Sensors:
        return SensorsSource::ChipPresent();
    case SourceKind::File:
        return stat(choice.path.c_str(), &info) == 0;
    case SourceKind::Simulated:
        return true;
    case SourceKind::None:
        break;
    }
    return false;
}

status_t OpenSource(const SourceChoice& choice, std::unique_ptr<ReportSource>* source) {
    switch (choice.kind) {
    case SourceKind::Sensors:
        return SensorsSource::Open(source);
    case SourceKind::File:
        return FileSource::Open(choice.path, source);
    case SourceKind::Simulated:
        source->reset(new SimulatedSource());
        return B_OK;
    case SourceKind::None:
        break;
    }
    return B_ENTRY_NOT_FOUND;
}

const char* const* PublishedPaths() {
    static const char* const kPublished[] = {kDevicePath, kSourcesPath, nullptr};
    static const char* const kNothing[] = {nullptr};
    return SourceAvailable(ChooseSource(getenv("LM78_SOURCE"))) ? kPublished : kNothing;
}

status_t OpenPath(const char* path, uint32 openMode, void** cookie) {
    bool report = strcmp(path, kDevicePath) == 0;
    if (!report && strcmp(path, kSourcesPath) != 0)
        return B_ENTRY_NOT_FOUND;
    // Nothing is ever written to the device.
    if (openMode != B_READ_ONLY)
        return B_NOT_ALLOWED;
    std::unique_ptr<ReportSource> source;
    if (status_t status = OpenSource(ChooseSource(getenv("LM78_SOURCE")), &source); status != B_OK)
        return status;
    if (!report) {
        *cookie = new SourcesFile(*source);
        return B_OK;
    }
    std::unique_ptr<ReportFile> file(new ReportFile(std::move(source)));
    if (status_t status = file->Lock(); status != B_OK)
        return status;
    *cookie = file.release();
    return B_OK;
}

ssize_t ReadPath(void* cookie, int64 position, void* buffer, size_t size) {
    return static_cast<OpenFile*>(cookie)->Read(position, buffer, size);
}

void ClosePath(void* cookie) {
    delete static_cast<OpenFile*>(cookie);
}

const sorvane_driver_module kModule = {
    SORVANE_DRIVER_ABI, "lm78", PublishedPaths, OpenPath, ReadPath, ClosePath,
};

} // namespace

} // namespace BPrivate::Lm78

extern "C" __attribute__((visibility("default"))) const sorvane_driver_module*
sorvane_get_driver() {
    return &BPrivate::Lm78::kModule;
}
