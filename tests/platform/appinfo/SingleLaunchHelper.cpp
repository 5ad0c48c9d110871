// Starts as a single-launch program does and says what became of it:
// "exit" when another copy runs, else "run listening" or "run alone", then
// "activated" for each request to come to the front. It ends when its
// standard input closes, or after half a minute.

#include "TestAttributes.h"

#include "appinfo/SingleLaunch.h"

#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

// The test program's attributes, but launched once at a time.
constexpr app_attributes kAttributes = [] {
    app_attributes attributes = kTestAttributes;
    attributes.signature = "application/x-vnd.sorvane-launch-helper";
    attributes.flags = B_SINGLE_LAUNCH;
    return attributes;
}();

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
