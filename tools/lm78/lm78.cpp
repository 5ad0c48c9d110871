// lm78: shows what the LM78 device serves, since the device lives inside the
// programs that open it rather than in the file system.
//
//   lm78              the report, exactly as the device serves it
//   lm78 --readings   the values Mlm78 makes of one report
//   lm78 --explain    which libsensors chip and input feeds each report line,
//                     and why
//   lm78 --help       the usage; --version the program's version
//
// When the device does not open, the message says whether the machine has no
// board or processor sensor or which process holds the device.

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

// The process the sources path names as holding the device, as "1234
// (sorvane)"; empty when none is named.
std::string Holder() {
    BFile sources(kSourcesPath, B_READ_ONLY);
    char text[8192];
    ssize_t length = sources.InitCheck() == B_OK ? sources.Read(text, sizeof(text) - 1) : -1;
    if (length <= 0)
        return std::string();
    text[length] = '\0';
    const char* line = strstr(text, "in use by: ");
    int pid;
    if (line == nullptr || sscanf(line, "in use by: %d", &pid) != 1)
        return std::string();
    std::string holder = std::to_string(pid);
    char name[64] = "";
    if (FILE* comm = fopen(("/proc/" + holder + "/comm").c_str(), "re")) {
        if (fgets(name, sizeof(name), comm) != nullptr)
            name[strcspn(name, "\n")] = '\0';
        fclose(comm);
    }
    return name[0] != '\0' ? holder + " (" + printable_text(name) + ")" : holder;
}

// The device is published only while a source has something to serve, so a
// missing device under the chip source means the machine has no sensor chip
// the report can use; the driver has said which chips it found.
int Fail(const char* path, status_t status) {
    const char* source = getenv("LM78_SOURCE");
    bool chipSource = source == nullptr || strcmp(source, "auto") == 0;
    if (status == B_ENTRY_NOT_FOUND && chipSource && strcmp(path, kDevicePath) == 0) {
        fprintf(stderr, "lm78: no board or processor sensor found on this machine "
                        "(LM78_SOURCE=simulated runs a simulated one)\n");
        return 1;
    }
    std::string holder = status == B_BUSY ? Holder() : std::string();
    if (!holder.empty())
        fprintf(stderr, "lm78: %s: %s by process %s\n", path, status_text(status), holder.c_str());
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
        if (length < 0)
            return Fail(path, static_cast<status_t>(length));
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
    if (argc == 1)
        return Copy(kDevicePath, true);
    if (argc == 2 && strcmp(argv[1], "--readings") == 0)
        return PrintReadings();
    if (argc == 2 && strcmp(argv[1], "--explain") == 0) {
        // Opening the device first shows whether it can open at all; it is
        // closed again so that the description names another holder only.
        status_t status = BFile(kDevicePath, B_READ_ONLY).InitCheck();
        if (status != B_OK && status != B_BUSY)
            return Fail(kDevicePath, status);
        return Copy(kSourcesPath, false);
    }
    fputs(kUsage, stderr);
    return 2;
}
