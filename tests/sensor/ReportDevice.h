#ifndef TESTS_SENSOR_REPORT_DEVICE_H
#define TESTS_SENSOR_REPORT_DEVICE_H

#include <testing/TestDevices.h>

#include <cstring>
#include <string>

// A fake LM78 device published at /dev/misc/lm78 for as long as it lives. It
// serves a given report the way the driver must, from the first byte on every
// read, or, to show what a reader would see otherwise, from the caller's file
// position like a plain file.
class ReportDevice : public BPrivate::Testing::TestDevice {
public:
    enum Serving { kFromStart, kFromPosition };

    explicit ReportDevice(std::string report = std::string(), Serving serving = kFromStart)
        : fReport(std::move(report)), fServing(serving) {
        BPrivate::Testing::PublishTestDevice(kPath, this);
    }
    ~ReportDevice() override { BPrivate::Testing::UnpublishTestDevice(kPath); }

    void SetReport(std::string report) { fReport = std::move(report); }
    void FailReads(status_t status) { fFailure = status; }

    ssize_t Read(int64 position, void* buffer, size_t size) override {
        reads++;
        lastSize = size;
        if (fFailure != B_OK)
            return fFailure;
        size_t start = fServing == kFromStart ? 0 : static_cast<size_t>(position);
        if (start >= fReport.size())
            return 0;
        size_t moved = fReport.size() - start < size ? fReport.size() - start : size;
        memcpy(buffer, fReport.data() + start, moved);
        return static_cast<ssize_t>(moved);
    }

    int reads = 0;
    size_t lastSize = 0;

    static constexpr const char* kPath = "/dev/misc/lm78";

private:
    std::string fReport;
    Serving fServing;
    status_t fFailure = B_OK;
};

#endif // TESTS_SENSOR_REPORT_DEVICE_H
