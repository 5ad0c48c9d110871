// The LM78 hardware-monitor driver: serves the sensor report at
// /dev/misc/lm78, one open at a time besides the opens of processes that only
// look, and at /dev/misc/lm78-sources a description of which input feeds each
// line of the report. An open it refuses is said why on standard error.

#include "DeviceLock.h"
#include "FileSource.h"
#include "NodeSource.h"
#include "SayOnce.h"
#include "SensorsSource.h"
#include "SimulatedSource.h"
#include "SourceChoice.h"

#include <File.h>
#include <PrintableText.h>
#include <StatusText.h>
#include <drivers/DeviceDriver.h>
#include <drivers/Lm78Report.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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
    ReportFile(std::unique_ptr<ReportSource> source, std::string machine)
        : fSource(std::move(source)), fMachine(std::move(machine)) {}

    // One open at a time for each machine the device serves.
    status_t Lock() { return fLock.Acquire(fMachine); }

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
    const std::string fMachine;
    DeviceLock fLock;
    char fReport[kReportCapacity];
};

// The description is made when the path opens and read like a file. It ends
// by naming the process that holds the device, as the lock is the driver's
// own and no other tool can tell.
class SourcesFile : public OpenFile {
public:
    SourcesFile(ReportSource& source, std::string_view machine) {
        source.Explain(fText);
        if (pid_t holder = DeviceLock::Holder(machine); holder > 0)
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

// A report file is published whether it is there or not: an open then says
// what is wrong with it.
bool SourceAvailable(const SourceChoice& choice) {
    switch (choice.kind) {
    case SourceKind::Sensors:
        return SensorsSource::ChipPresent();
    case SourceKind::File:
    case SourceKind::Simulated:
        return true;
    case SourceKind::None:
        break;
    }
    return false;
}

// Opens the chosen source; on failure, problem says what is wrong.
status_t OpenSource(const SourceChoice& choice, std::unique_ptr<ReportSource>* source,
                    std::string* problem) {
    status_t status = B_ENTRY_NOT_FOUND;
    switch (choice.kind) {
    case SourceKind::Sensors:
        // The chips were there when the path was published; they went since.
        status = SensorsSource::Open(source);
        break;
    case SourceKind::File:
        if (status = FileSource::Open(choice.path, source, problem); status != B_OK)
            *problem = "report file " + printable_text(choice.path) + ": " + *problem;
        return status;
    case SourceKind::Simulated:
        source->reset(new SimulatedSource());
        return B_OK;
    case SourceKind::None:
        break;
    }
    if (status != B_OK)
        *problem = std::string(kDevicePath) + ": " + status_text(status);
    return status;
}

// "device already in use by process 1234 (sorvane)", as far as the holder
// of the machine's lock can be told.
std::string InUse(std::string_view machine) {
    std::string text = std::string(kDevicePath) + ": " + status_text(B_BUSY);
    const pid_t holder = DeviceLock::Holder(machine);
    if (holder <= 0)
        return text;
    text += " by process " + std::to_string(holder);
    char name[64] = "";
    if (FILE* comm = fopen(("/proc/" + std::to_string(holder) + "/comm").c_str(), "re")) {
        if (fgets(name, sizeof(name), comm) != nullptr)
            name[strcspn(name, "\n")] = '\0';
        fclose(comm);
    }
    if (name[0] != '\0')
        text += " (" + printable_text(name) + ")";
    return text;
}

const char* const* PublishedPaths(const char* machine) {
    static const char* const kPublished[] = {kDevicePath, kSourcesPath, nullptr};
    static const char* const kNothing[] = {nullptr};
    // Another machine's device is always there; its lines read as missing
    // until the host has answered.
    if (machine != nullptr)
        return kPublished;
    return SourceAvailable(ChooseSource(getenv("LM78_SOURCE"))) ? kPublished : kNothing;
}

status_t OpenPath(const char* path, uint32 openMode, const char* machine, void** cookie) {
    bool report = strcmp(path, kDevicePath) == 0;
    if (!report && strcmp(path, kSourcesPath) != 0)
        return B_ENTRY_NOT_FOUND;
    // Nothing is ever written to the device.
    const bool lookOnly = (openMode & SORVANE_OPEN_LOOK_ONLY) != 0;
    if ((openMode & ~SORVANE_OPEN_LOOK_ONLY) != B_READ_ONLY)
        return B_NOT_ALLOWED;
    std::unique_ptr<ReportSource> source;
    std::string problem;
    if (machine != nullptr) {
        source.reset(new NodeSource(machine));
    } else if (OpenSource(ChooseSource(getenv("LM78_SOURCE")), &source, &problem) != B_OK) {
        // The device is there, but what feeds it cannot: the line says why,
        // and the status is not the one of a device nobody serves.
        SayOnce(problem);
        return B_DEV_NOT_READY;
    }
    const std::string_view lockName = machine != nullptr ? machine : DeviceLock::kThisMachine;
    if (!report) {
        *cookie = new SourcesFile(*source, lockName);
        return B_OK;
    }
    std::unique_ptr<ReportFile> file(new ReportFile(std::move(source), std::string(lockName)));
    if (!lookOnly) {
        if (status_t status = file->Lock(); status != B_OK) {
            SayOnce(status == B_BUSY ? InUse(lockName)
                                     : std::string(kDevicePath) + ": " + status_text(status));
            return status;
        }
    }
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
