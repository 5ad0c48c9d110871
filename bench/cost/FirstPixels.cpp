// first-pixels PROGRAM [ARG...]: starts PROGRAM on $DISPLAY and prints the
// milliseconds from its start until its first window larger than 1x1 is
// mapped, and until that window first shows a picture: more than one colour
// on a server whose root is one colour (Xvfb -br). The screen is read every
// quarter of a millisecond. Then ends PROGRAM by its pid: SIGTERM, and
// SIGKILL if it is still there two seconds later. Fails after ten seconds
// without a picture.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr double kGiveUpMilliseconds = 10000;

double Milliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A window that went away before it was read is not an error here.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// Reads the part of the window that lies on the screen.
bool ShowsPicture(Display* display, const XWindowAttributes& where) {
    const int left = where.x < 0 ? 0 : where.x, top = where.y < 0 ? 0 : where.y;
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const int right = where.x + where.width < screenWidth ? where.x + where.width : screenWidth;
    const int bottom =
        where.y + where.height < screenHeight ? where.y + where.height : screenHeight;
    if (left >= right || top >= bottom)
        return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top,
                              static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool picture = false;
    for (int y = 0; y < bottom - top && !picture; ++y)
        for (int x = 0; x < right - left && !picture; ++x)
            picture = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return picture;
}

void End(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first-pixels PROGRAM [ARG...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first-pixels: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = Milliseconds();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (child < 0) {
        std::perror("fork");
        return 1;
    }

    double mapped = -1, shown = -1;
    Window window = 0;
    XWindowAttributes where = {};
    while (shown < 0 && Milliseconds() - start < kGiveUpMilliseconds) {
        if (mapped < 0) {
            pollfd wait = {ConnectionNumber(display), POLLIN, 0};
            if (XPending(display) == 0 && poll(&wait, 1, 10) <= 0)
                continue;
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify &&
                XGetWindowAttributes(display, event.xmap.window, &where) != 0 && where.width > 1 &&
                where.height > 1) {
                mapped = Milliseconds() - start;
                window = event.xmap.window;
            }
            continue;
        }
        // Where the window is now: some programs size theirs after the map.
        if (XGetWindowAttributes(display, window, &where) != 0 && ShowsPicture(display, where))
            shown = Milliseconds() - start;
        else
            usleep(250);
    }
    End(child);
    if (shown < 0) {
        std::fprintf(stderr, "first-pixels: no picture within %.0f ms\n", kGiveUpMilliseconds);
        return 1;
    }
    std::printf("%.1f %.1f\n", mapped, shown);
    return 0;
}
