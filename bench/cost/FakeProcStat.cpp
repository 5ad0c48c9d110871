// fake-proc-stat PROCESSORS FILE: keeps FILE looking like the kernel's
// /proc/stat of a machine with PROCESSORS processors whose loads rise and
// fall, each on a period of its own, so that the bars of a program reading it
// keep changing. The counters advance ten times a second and are written in
// place with fixed widths, so a reader that keeps the file open and reads it
// from the start sees every update. The lines after the processors' come from
// this machine's /proc/stat, as read once. Runs until it is ended.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kTicksPerSecond = 100;
constexpr long kStepNanoseconds = 100000000;

// The lines of this machine's /proc/stat that follow its processor lines.
std::string RestOfProcStat() {
    std::string text;
    char buffer[65536];
    const int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    if (fd >= 0)
        close(fd);
    size_t start = 0;
    while (text.compare(start, 3, "cpu") == 0) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return std::string();
        start = end + 1;
    }
    return text.substr(start);
}

} // namespace

int main(int argc, char** argv) {
    const int processors = argc == 3 ? std::atoi(argv[1]) : 0;
    if (processors < 1 || processors > 1024) {
        std::fprintf(stderr, "usage: fake-proc-stat PROCESSORS FILE (1 to 1024 processors)\n");
        return 2;
    }
    const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    const std::string rest = RestOfProcStat();
    std::vector<double> busy(processors, 0), idle(processors, 0);
    std::string text;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long step = 0;; ++step) {
        const double seconds = static_cast<double>(step) * kStepNanoseconds / 1e9;
        double busyTotal = 0, idleTotal = 0;
        for (int i = 0; i < processors; ++i) {
            const double load = 0.5 + 0.5 * std::sin(2 * M_PI * seconds / (3.0 + (i * 7 % 13)) + i);
            busy[i] += load * kTicksPerSecond * kStepNanoseconds / 1e9;
            idle[i] += (1 - load) * kTicksPerSecond * kStepNanoseconds / 1e9;
            busyTotal += busy[i];
            idleTotal += idle[i];
        }
        char line[160];
        text.clear();
        std::snprintf(line, sizeof(line), "cpu  %012.0f 0 0 %012.0f 0 0 0 0 0 0\n", busyTotal,
                      idleTotal);
        text += line;
        for (int i = 0; i < processors; ++i) {
            std::snprintf(line, sizeof(line), "cpu%d %010.0f 0 0 %010.0f 0 0 0 0 0 0\n", i, busy[i],
                          idle[i]);
            text += line;
        }
        text += rest;
        if (pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            std::perror(argv[2]);
            return 1;
        }
        next.tv_nsec += kStepNanoseconds;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
