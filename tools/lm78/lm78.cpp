// lm78: shows what the LM78 device serves, since the device lives inside the
// programs that open it rather than in the file system.
//
//   lm78              the report, exactly as the device serves it
//   lm78 --readings   the values Mlm78 makes of one report
//   lm78 --explain    which libsensors chip and input feeds each report line,
//                     and why
//   lm78 --help       the usage; --version the program's version
//
// The tool only looks: it reads the device beside the monitor or a replicant
// that holds it, and never keeps them from opening it. When the device does
// not open, the driver has said why on standard error (a report file that
// cannot serve); the tool says it only where no driver serves the device: the
// machine has no board or processor sensor, or no source is chosen.

#include <DeviceAccess.h>
#include <File.h>
#include <Mlm78.h>
#include <PrintableText.h>
#include <StatusText.h>
#include <ToolOptions.h>
#include <drivers/Lm78Report.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using Lm78Report::kDevicePath;
using Lm78Report::kSourcesPath;

// Says why path did not open, unless the driver said it: a device that is
// there but cannot serve. The device is published only while a source has
// something to serve, so a missing device under the chip source means the
// machine has no sensor chip the report can use; the driver has said which
// chips it found.
int Fail(const char* path, status_t status) {
    if (status == B_DEV_NOT_READY)
        return 1;
    const char* source = getenv("LM78_SOURCE");
    bool chipSource = source == nullptr || source[0] == '\0' || strcmp(source, "auto") == 0;
    if (status == B_ENTRY_NOT_FOUND && chipSource && strcmp(path, kDevicePath) == 0)
        fprintf(stderr, "lm78: no board or processor sensor found on this machine "
                        "(LM78_SOURCE=simulated runs a simulated one)\n");
    else
        fprintf(stderr, "lm78: %s: %s\n", path, status_text(status));
    return 1;
}

// A reading the machine has no input for.
void PrintVolts(float volts) {
    if (std::isnan(volts))
        printf(" none");
    else
        printf(" %.9g", volts);
}

// Writes text to standard output; to a terminal with every byte it would act
// on escaped, line by line, as a report file may hold any bytes.
void Print(const std::string& text) {
    if (!isatty(STDOUT_FILENO)) {
        fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        const bool ended = end != std::string::npos;
        if (!ended)
            end = text.size();
        fputs(printable_text(std::string_view(text).substr(start, end - start)).c_str(), stdout);
        if (ended)
            fputc('\n', stdout);
        start = end + 1;
    }
}

// Copies everything a read of path gives to standard output. With wholeReport,
// one read takes it all, as the device serves the whole report to every read.
int Copy(const char* path, bool wholeReport) {
    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return Fail(path, file.InitCheck());
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t length = file.Read(buffer, sizeof(buffer));
        if (length < 0) {
            fprintf(stderr, "lm78: %s: %s\n", path, status_text(static_cast<status_t>(length)));
            return 1;
        }
        text.append(buffer, static_cast<size_t>(length));
        if (length == 0 || wholeReport)
            break;
    }
    Print(text);
    return fflush(stdout) == 0 ? 0 : 1;
}

int PrintReadings() {
    Mlm78 reader;
    if (reader.InitCheck() != B_OK)
        return Fail(kDevicePath, reader.InitCheck());
    reader.Update();
    printf("volts");
    for (float volts : reader.volts)
        PrintVolts(volts);
    printf("\ntemps");
    for (int32 degrees : reader.temps) {
        if (degrees == Mlm78::kMissingTemperature)
            printf(" none");
        else
            printf(" %d", static_cast<int>(degrees));
    }
    printf("\nfans");
    for (int32 rpm : reader.fans)
        printf(" %d", static_cast<int>(rpm));
    printf("\n");
    return fflush(stdout) == 0 ? 0 : 1;
}

constexpr const char* kUsage = "usage: lm78 [--readings | --explain]\n";

} // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = AnswerToolOption(argc, argv, "lm78", kUsage))
        return *status;
    open_devices_look_only();
    if (argc == 1)
        return Copy(kDevicePath, true);
    if (argc == 2 && strcmp(argv[1], "--readings") == 0)
        return PrintReadings();
    if (argc == 2 && strcmp(argv[1], "--explain") == 0) {
        // Opening the device first shows whether it can open at all.
        if (status_t status = BFile(kDevicePath, B_READ_ONLY).InitCheck(); status != B_OK)
            return Fail(kDevicePath, status);
        return Copy(kSourcesPath, false);
    }
    fputs(kUsage, stderr);
    return 2;
}
