// Starts as a single-launch program does and says what became of it:
// "exit" when another copy runs, else "run listening" or "run alone", then
// "activated" for each request to come to the front. It ends when its
// standard input closes, or after half a minute.

#include <AppAttributes.h>

#include "appinfo/SingleLaunch.h"

#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr app_icon_colour kPalette[] = {{'.', {0, 0, 0, 0}}};
constexpr const char* kLarge[32] = {
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
};
constexpr const char* kSmall[16] = {
    "................", "................", "................", "................",
    "................", "................", "................", "................",
    "................", "................", "................", "................",
    "................", "................", "................", "................",
};

constexpr app_attributes kAttributes = {
    .signature = "application/x-vnd.sorvane-launch-helper",
    .flags = B_SINGLE_LAUNCH,
    .version = {1, 0, 0, B_APPV_DEVELOPMENT, 0, "1.0.0", "1.0.0"},
    .largeIcon = {kPalette, kLarge},
    .smallIcon = {kPalette, kSmall},
    .supportedTypes = {},
    .fileType = "application/x-vnd.Be-elfexecutable",
};

void Say(const char* line) {
    printf("%s\n", line);
    fflush(stdout);
}

} // namespace

B_DECLARE_APP_ATTRIBUTES(kAttributes);

int main() {
    BPrivate::SingleLaunch launch;
    if (launch.Start() == BPrivate::SingleLaunch::Outcome::kExit) {
        Say("exit");
        return 0;
    }
    Say(launch.ListenFd() >= 0 ? "run listening" : "run alone");
    launch.SetActivateHook([](void*) { Say("activated"); }, nullptr);
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {launch.ListenFd(), POLLIN, 0}};
        int ready = poll(fds, launch.ListenFd() >= 0 ? 2 : 1, 30000);
        if (ready <= 0)
            return 1;
        if (fds[1].revents != 0)
            launch.HandleRequests();
        char byte;
        if (fds[0].revents != 0 && read(STDIN_FILENO, &byte, 1) <= 0)
            return 0;
    }
}
