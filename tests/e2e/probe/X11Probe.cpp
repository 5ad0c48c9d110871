// x11_probe: one platform window on the X display that DISPLAY names, driven
// line by line from standard input, for the X11 backend's end-to-end tests.
// Every command answers one line on standard output; what the window's hooks
// see comes as lines starting with "notice".
//
//   show | hide | move X Y | resize W H | title TEXT | frame | draws | screen
//   paint L T R B RED GREEN BLUE   (drawn in the window's thread, then shown)
//   steady N        (N pulses that paint exactly what is there already)
//   busy MS         (a hook that blocks the window's thread for MS milliseconds)
//   traffic         (requests the display has sent, and whether MIT-SHM carries pixels)
//   sight           (1 while the server says the window can be seen, else 0)
//   icons           (two icons of our own: 16 by 16 and 32 by 32)
//   activate | quit
//
// The window is 60 by 40 pixels at (0, 0), floating, neither resizable nor
// zoomable, titled "Sorvane probe" unless the first argument gives a title.
// Its left half is red and its right half blue.
#include <InterfaceDefs.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "display/DisplayBackend.h"
#include "interface/WindowState.h"
#include "x11/OpenX11Display.h"
#include "x11/X11Window.h"
#include <testing/X11Traffic.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32 kPaint = 'pPnt';
constexpr uint32 kBusy = 'pBsy';
std::mutex sOutputLock;
// Set once the window agreed to close; it deletes itself after that.
std::atomic<bool> sClosed{false};

void Say(const char* format, ...) {
    std::lock_guard lock(sOutputLock);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

void SayRect(const char* what, BRect r) {
    Say("%s %.1f %.1f %.1f %.1f", what, double(r.left), double(r.top), double(r.right),
        double(r.bottom));
}

class ProbeView : public BView {
public:
    explicit ProbeView(BRect frame)
        : BView(frame, "probe", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED) {}

    void Draw(BRect) override {
        draws++;
        PaintHalves();
    }

    void Pulse() override {
        if (steadyPulses <= 0)
            return;
        PaintHalves();
        if (--steadyPulses == 0) {
            Window()->SetPulseRate(0);
            Say("notice steady-done");
        }
    }

    void MessageReceived(BMessage* message) override {
        if (message->what == kBusy) {
            int32 milliseconds = 0;
            message->FindInt32("ms", &milliseconds);
            Say("notice busy-start");
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            Say("notice busy-done");
            return;
        }
        if (message->what != kPaint) {
            BView::MessageReceived(message);
            return;
        }
        int32 v[7] = {};
        const char* names[] = {"l", "t", "r", "b", "red", "green", "blue"};
        for (int i = 0; i < 7; i++)
            message->FindInt32(names[i], &v[i]);
        SetHighColor(uint8(v[4]), uint8(v[5]), uint8(v[6]));
        FillRect(BRect(float(v[0]), float(v[1]), float(v[2]), float(v[3])));
    }

    std::atomic<int> draws{0};
    int steadyPulses = 0;

private:
    void PaintHalves() {
        const BRect bounds = Bounds();
        const float middle = float(int32(bounds.Width() / 2));
        SetHighColor(255, 0, 0);
        FillRect(BRect(0, 0, middle, bounds.bottom));
        SetHighColor(0, 0, 255);
        FillRect(BRect(middle + 1, 0, bounds.right, bounds.bottom));
    }
};

class ProbeWindow : public BWindow {
public:
    explicit ProbeWindow(const char* title)
        : BWindow(BRect(0, 0, 59, 39), title, B_FLOATING_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
                  B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {}

    bool QuitRequested() override {
        SayRect("notice quit-requested", Frame());
        sClosed = true;
        return true;
    }
    void ScreenChanged(BRect frame, color_space) override {
        SayRect("notice screen-changed", frame);
    }
};

std::vector<uint32> SolidIcon(int32 side, uint32 color) {
    return std::vector<uint32>(size_t(side) * size_t(side), color);
}

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<BPrivate::DisplayBackend> display;
    std::string error;
    if (BPrivate::OpenX11Display(&display, &error) != B_OK) {
        fprintf(stderr, "x11_probe: %s\n", error.c_str());
        return 1;
    }
    BPrivate::SetDisplay(std::move(display));

    const int done = eventfd(0, EFD_CLOEXEC);
    ProbeWindow* window = new ProbeWindow(argc > 1 ? argv[1] : "Sorvane probe");
    auto* view = new ProbeView(window->Bounds());
    window->AddChild(view);

    // The display thread, as the application runs it.
    std::thread events([&] {
        BPrivate::DisplayEvent event;
        while (BPrivate::Display().NextEvent(&event) == B_OK) {
            if (event.kind != BPrivate::DisplayEvent::kDisplayLost) {
                BPrivate::DeliverDisplayEvent(event);
                continue;
            }
            if (sClosed) {
                Say("notice lost");
            } else {
                // What follows must all be harmless without a server.
                window->Lock();
                window->MoveTo(5, 5);
                window->ResizeTo(20, 20);
                window->SetTitle("gone");
                window->Hide();
                SayRect("notice lost", window->Frame());
                sClosed = true;
                window->Quit();
            }
            const uint64_t one = 1;
            (void)!write(done, &one, sizeof(one));
        }
    });

    // Lines are read straight from the descriptor: a stdio buffer would hold
    // commands that poll() cannot see.
    std::string pending;
    char line[512];
    pollfd inputs[2] = {{STDIN_FILENO, POLLIN, 0}, {done, POLLIN, 0}};
    for (;;) {
        const size_t end = pending.find('\n');
        if (end == std::string::npos) {
            if (poll(inputs, 2, -1) <= 0 || (inputs[1].revents & POLLIN) != 0)
                break;
            const ssize_t got = read(STDIN_FILENO, line, sizeof(line));
            if (got <= 0)
                break;
            pending.append(line, size_t(got));
            continue;
        }
        snprintf(line, sizeof(line), "%s", pending.substr(0, end).c_str());
        pending.erase(0, end + 1);
        if (sClosed) {
            Say("error the window has closed");
            continue;
        }
        float x = 0, y = 0;
        int32 v[7];
        if (strcmp(line, "show") == 0) {
            window->Show();
            Say("ok");
        } else if (strcmp(line, "hide") == 0) {
            window->Hide();
            Say("ok");
        } else if (sscanf(line, "move %f %f", &x, &y) == 2) {
            window->Lock();
            window->MoveTo(x, y);
            window->Unlock();
            Say("ok");
        } else if (sscanf(line, "resize %f %f", &x, &y) == 2) {
            window->Lock();
            window->ResizeTo(x, y);
            window->Unlock();
            Say("ok");
        } else if (strncmp(line, "title ", 6) == 0) {
            window->Lock();
            window->SetTitle(line + 6);
            window->Unlock();
            Say("ok");
        } else if (strcmp(line, "frame") == 0) {
            window->Lock();
            const BRect frame = window->Frame();
            window->Unlock();
            SayRect("frame", frame);
        } else if (strcmp(line, "draws") == 0) {
            Say("draws %d", view->draws.load());
        } else if (strcmp(line, "screen") == 0) {
            SayRect("screen", BScreen(B_MAIN_SCREEN_ID).Frame());
        } else if (sscanf(line, "paint %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                          &v[5], &v[6]) == 7) {
            BMessage paint(kPaint);
            const char* names[] = {"l", "t", "r", "b", "red", "green", "blue"};
            for (int i = 0; i < 7; i++)
                paint.AddInt32(names[i], v[i]);
            window->PostMessage(&paint, view);
            Say("ok");
        } else if (sscanf(line, "busy %d", &v[0]) == 1) {
            BMessage busy(kBusy);
            busy.AddInt32("ms", v[0]);
            window->PostMessage(&busy, view);
            Say("ok");
        } else if (sscanf(line, "steady %d", &v[0]) == 1) {
            window->Lock();
            view->steadyPulses = v[0];
            window->SetPulseRate(20000);
            window->Unlock();
            Say("ok");
        } else if (strcmp(line, "traffic") == 0) {
            BPrivate::Testing::X11Traffic traffic;
            BPrivate::Testing::GetX11Traffic(BPrivate::Display(), &traffic);
            Say("traffic %" PRIu64 " %d", traffic.requests, traffic.sharedMemory ? 1 : 0);
        } else if (strcmp(line, "sight") == 0) {
            window->Lock();
            auto* native = dynamic_cast<BPrivate::X11Window*>(
                BPrivate::WindowAccess::State(window).display.get());
            const bool seen = native != nullptr && native->Seen();
            window->Unlock();
            Say("sight %d", seen ? 1 : 0);
        } else if (strcmp(line, "icons") == 0) {
            const std::vector<uint32> small = SolidIcon(16, 0xff00ff00);
            const std::vector<uint32> large = SolidIcon(32, 0xffff0000);
            const BPrivate::DisplayIcon icons[] = {{16, 16, small.data()}, {32, 32, large.data()}};
            BPrivate::Display().SetIcons(icons, 2);
            Say("ok");
        } else if (strcmp(line, "activate") == 0) {
            window->Lock();
            BPrivate::WindowAccess::State(window).display->Activate();
            window->Unlock();
            Say("ok");
        } else if (strcmp(line, "quit") == 0) {
            sClosed = true;
            window->Lock();
            window->Quit();
            break;
        } else {
            Say("error unknown command: %s", line);
        }
    }
    BPrivate::Display().Interrupt();
    events.join();
    close(done);
    return 0;
}
