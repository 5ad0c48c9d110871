#ifndef TESTS_DRIVER_CHILD_PROCESS_H
#define TESTS_DRIVER_CHILD_PROCESS_H

#include <csignal>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A forked child that runs a function and exits with its result. It is ended
// by its pid when the object goes, so a failing test leaves nothing behind.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int(int readyFd)>& body) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        fPid = fork();
        if (fPid == 0) {
            close(fds[0]);
            // A child that outlives its test by far ends itself.
            alarm(120);
            _exit(body(fds[1]));
        }
        close(fds[1]);
        fReadyFd = fds[0];
    }
    ~ChildProcess() {
        Kill();
        if (fReadyFd >= 0)
            close(fReadyFd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return fPid > 0; }
    pid_t Pid() const { return fPid; }

    // Waits at most timeoutMs for the child to write a byte to its ready fd.
    bool WaitReady(int timeoutMs) {
        pollfd ready = {fReadyFd, POLLIN, 0};
        char byte;
        return poll(&ready, 1, timeoutMs) == 1 && read(fReadyFd, &byte, 1) == 1;
    }

    // What the child wrote to its ready fd before it closed it, waiting at
    // most timeoutMs.
    std::string Message(int timeoutMs) {
        std::string text;
        pollfd ready = {fReadyFd, POLLIN, 0};
        char buffer[256];
        while (poll(&ready, 1, timeoutMs) == 1) {
            ssize_t length = read(fReadyFd, buffer, sizeof(buffer));
            if (length <= 0)
                break;
            text.append(buffer, static_cast<size_t>(length));
        }
        return text;
    }

    // The child's exit status after at most timeoutMs, or -1 when it had to be
    // killed or died of a signal.
    int Wait(int timeoutMs) {
        for (int waited = 0; fPid > 0; waited += 10) {
            int status;
            pid_t done = waitpid(fPid, &status, WNOHANG);
            if (done == fPid) {
                fPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (waited >= timeoutMs)
                break;
            usleep(10000);
        }
        Kill();
        return -1;
    }

    void Kill() {
        if (fPid <= 0)
            return;
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
        fPid = -1;
    }

private:
    pid_t fPid = -1;
    int fReadyFd = -1;
};

#endif // TESTS_DRIVER_CHILD_PROCESS_H
