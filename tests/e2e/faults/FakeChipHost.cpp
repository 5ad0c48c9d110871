// fake-chip-host [--machine NAME] [--processors N | --proc-stat FILE] PROGRAM [ARG...]:
// runs PROGRAM on a fake board whose first chip a test can take away and bring
// back: the LM78 board, or the chips of one of the machines in FakeHwmon.h
// ("Intel desktop", "Dell laptop", "virtual machine", ...). The board lives on
// a tmpfs over /sys/class in a private user and mount namespace, where
// libsensors and node_exporter find it. With --processors, /proc/stat there
// shows N idle processors whose times never move; with --proc-stat, it is
// FILE (which fake-proc-stat may keep changing). Commands,
// one a line on standard input:
//   vanish       the first chip leaves /sys/class/hwmon, as when its module unloads
//   return T     it comes back under a new number, reading T degrees
// Answers on standard output: "ready" once PROGRAM runs, "ok" after each
// command, "refused WHY" when the machine refuses the namespaces (exit 77),
// "exit STATUS" when PROGRAM ends, with PROGRAM's status as its own. At end of
// input PROGRAM is asked to end with SIGTERM; if this host dies, PROGRAM gets
// SIGTERM from the kernel.
#include "FakeHwmon.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kRefused = 77;

void Say(const std::string& line) {
    printf("%s\n", line.c_str());
    fflush(stdout);
}

int StatusOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Where the chip is now, as hwmonN; empty while it is away.
std::string sChip = "hwmon0";
int sNumber = 0;

bool Command(const std::string& line) {
    if (line == "vanish" && !sChip.empty()) {
        if (rename(("/sys/class/hwmon/" + sChip).c_str(), "/sys/class/fake-devices/away") != 0)
            return false;
        sChip.clear();
        return true;
    }
    int degrees;
    if (sscanf(line.c_str(), "return %d", &degrees) == 1 && sChip.empty()) {
        sChip = "hwmon" + std::to_string(sNumber += 4);
        const std::string folder = "/sys/class/hwmon/" + sChip;
        return WriteText("/sys/class/fake-devices/away/temp1_input",
                         std::to_string(degrees * 1000) + "\n") &&
               rename("/sys/class/fake-devices/away", folder.c_str()) == 0;
    }
    return false;
}

// The kernel's statistics of n processors that stand idle, followed by the
// lines of this machine's own after its processor lines.
bool FakeProcStat(int processors) {
    std::string real;
    char buffer[65536];
    if (FILE* stat = fopen("/proc/stat", "re")) {
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), stat)) > 0;)
            real.append(buffer, n);
        fclose(stat);
    }
    size_t rest = 0;
    while (real.compare(rest, 3, "cpu") == 0 && real.find('\n', rest) != std::string::npos)
        rest = real.find('\n', rest) + 1;
    std::string text = "cpu  0 0 0 " + std::to_string(processors * 100000) + " 0 0 0 0 0 0\n";
    for (int i = 0; i < processors; i++)
        text += "cpu" + std::to_string(i) + " 0 0 0 100000 0 0 0 0 0 0\n";
    text += real.substr(rest);
    return WriteText("/sys/class/fake-proc-stat", text);
}

bool BindProcStat(const char* file) {
    return mount(file, "/proc/stat", nullptr, MS_BIND, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const FakeMachine* machine = nullptr;
    if (argc >= 3 && strcmp(argv[1], "--machine") == 0) {
        machine = FindMachine(argv[2]);
        if (machine == nullptr) {
            fprintf(stderr, "fake-chip-host: no machine \"%s\"\n", argv[2]);
            return 2;
        }
        argv += 2;
        argc -= 2;
    }
    int processors = 0;
    if (argc >= 3 && strcmp(argv[1], "--processors") == 0) {
        processors = atoi(argv[2]);
        if (processors < 1 || processors > 1024) {
            fprintf(stderr, "fake-chip-host: --processors takes 1 to 1024\n");
            return 2;
        }
        argv += 2;
        argc -= 2;
    }
    const char* procStat = nullptr;
    if (processors == 0 && argc >= 3 && strcmp(argv[1], "--proc-stat") == 0) {
        procStat = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        fprintf(stderr,
                "usage: fake-chip-host [--machine NAME] [--processors N | --proc-stat FILE] "
                "PROGRAM [ARG...]\n");
        return 2;
    }
    const std::string refused = EnterFakeSysClass();
    if (!refused.empty()) {
        Say("refused " + refused);
        return kRefused;
    }
    if (machine != nullptr)
        AddMachine(*machine);
    else
        AddBoard();
    if (processors > 0)
        procStat = "/sys/class/fake-proc-stat";
    if ((processors > 0 && !FakeProcStat(processors)) ||
        (procStat != nullptr && !BindProcStat(procStat))) {
        Say(std::string("refused fake /proc/stat: ") + strerror(errno));
        return kRefused;
    }
    setenv("LM78_SENSORS_CONFIG", "/dev/null", 1);
    unsetenv("LM78_SOURCE");

    const pid_t host = getpid();
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != host)
            _exit(1);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    const int childFd = int(syscall(SYS_pidfd_open, child, 0));
    Say("ready");

    std::string pending;
    bool inputOpen = true;
    for (;;) {
        pollfd fds[2] = {{childFd, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        // Once asked to end, PROGRAM has ten seconds.
        const int ready = poll(fds, 2, childFd < 0 ? 100 : inputOpen ? -1 : 10000);
        if ((ready < 0 && errno != EINTR) || (ready == 0 && !inputOpen))
            break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            Say("exit " + std::to_string(StatusOf(status)));
            return StatusOf(status);
        }
        if (!inputOpen || (fds[1].revents & (POLLIN | POLLHUP)) == 0)
            continue;
        char bytes[256];
        const ssize_t got = read(STDIN_FILENO, bytes, sizeof(bytes));
        if (got <= 0) {
            inputOpen = false;
            kill(child, SIGTERM);
            continue;
        }
        pending.append(bytes, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            Say(Command(pending.substr(0, end)) ? "ok" : "error");
            pending.erase(0, end + 1);
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 1;
}
