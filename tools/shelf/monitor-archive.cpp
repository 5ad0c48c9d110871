// monitor-archive: writes the archive of a Sorvane monitor view to a file, so
// that a replicant shelf can take the monitor in (shelf --add FILE). The view
// is a real one, built offscreen and archived by its own Archive; it needs
// the sensor device, as the monitor does.
//
//   monitor-archive OUTPUT

#include "ShelfFile.h"

#include <File.h>
#include <Message.h>
#include <StatusText.h>
#include <TVaxenView.h>

#include <cstdio>

namespace {

constexpr const char* kDevicePath = "/dev/misc/lm78";

int Fail(const char* what, status_t status) {
    fprintf(stderr, "monitor-archive: %s: %s\n", what, status_text(status));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: monitor-archive OUTPUT\n", stderr);
        return 2;
    }
    // Without the sensor the view would show its stop alert and wait for an
    // answer that no one is there to give.
    {
        BFile device(kDevicePath, B_READ_ONLY);
        if (device.InitCheck() != B_OK)
            return Fail(kDevicePath, device.InitCheck());
    }
    TVaxenView view(BRect(0, 0, 214, 46));
    BMessage archive;
    if (const status_t status = view.Archive(&archive, true); status != B_OK)
        return Fail("archiving the view", status);
    if (const status_t status = ShelfFile::WriteArchive(argv[1], archive); status != B_OK)
        return Fail(argv[1], status);
    return 0;
}
