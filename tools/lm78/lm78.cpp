// lm78: shows what the LM78 device serves, since the device lives inside the
// programs that open it rather than in the file system.
//
//   lm78              the report, exactly as the device serves it
//   lm78 --readings   the values Mlm78 makes of one report
//   lm78 --explain    which libsensors chip and input feeds each report line

#include <File.h>
#include <Mlm78.h>
#include <StatusText.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDevicePath = "/dev/misc/lm78";
constexpr const char* kSourcesPath = "/dev/misc/lm78-sources";

int Fail(const char* path, status_t status) {
    fprintf(stderr, "lm78: %s: %s\n", path, status_text(status));
    return 1;
}

// Copies everything a read of path gives to standard output. With wholeReport,
// one read takes it all, as the device serves the whole report to every read.
int Copy(const char* path, bool wholeReport) {
    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return Fail(path, file.InitCheck());
    char buffer[4096];
    for (;;) {
        ssize_t length = file.Read(buffer, sizeof(buffer));
        if (length < 0)
            return Fail(path, static_cast<status_t>(length));
        fwrite(buffer, 1, static_cast<size_t>(length), stdout);
        if (length == 0 || wholeReport)
            break;
    }
    return fflush(stdout) == 0 ? 0 : 1;
}

int PrintReadings() {
    Mlm78 reader;
    if (reader.InitCheck() != B_OK)
        return Fail(kDevicePath, reader.InitCheck());
    reader.Update();
    printf("volts");
    for (float volts : reader.volts)
        printf(" %.9g", volts);
    printf("\ntemps");
    for (int32 degrees : reader.temps)
        printf(" %d", static_cast<int>(degrees));
    printf("\nfans");
    for (int32 rpm : reader.fans)
        printf(" %d", static_cast<int>(rpm));
    printf("\n");
    return fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1)
        return Copy(kDevicePath, true);
    if (argc == 2 && strcmp(argv[1], "--readings") == 0)
        return PrintReadings();
    if (argc == 2 && strcmp(argv[1], "--explain") == 0) {
        // Opening the sources also shows whether the device itself can open.
        BFile device(kDevicePath, B_READ_ONLY);
        if (device.InitCheck() != B_OK && device.InitCheck() != B_BUSY)
            return Fail(kDevicePath, device.InitCheck());
        return Copy(kSourcesPath, false);
    }
    fprintf(stderr, "usage: lm78 [--readings | --explain]\n");
    return 2;
}
