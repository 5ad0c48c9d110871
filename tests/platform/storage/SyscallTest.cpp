/*
 * Exercises the Syscall wrappers and the FileDescriptor owner against the real kernel: files,
 * locks, pipes, Unix sockets and sleeps. The fixture gives each test a fresh folder under /tmp,
 * and the socket tests put their addresses and listeners in it. Tests of interrupted calls place
 * the blocking call in a scope of its own with a SignalStorm, so that the signals have stopped
 * before the result is checked. Direct calls such as fcntl and bind only prepare or inspect what
 * the wrappers work on.
 */
#include "storage/Syscall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using BPrivate::FileDescriptor;
namespace Syscall = BPrivate::Syscall;

// F_GETFD reads the descriptor's flags and changes nothing; it fails on a closed number. The
// kernel hands out the lowest free number again, so ask before anything else is opened.
bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// Interrupts the thread that builds it with SIGUSR1, over and over, until it
// is destroyed: every blocking call of that thread sees EINTR again and again.
class SignalStorm {
public:
    // Must be built on the thread that is to be interrupted, because pthread_self() picks the
    // target. The handler is installed before the sender starts: the default action of SIGUSR1
    // would end the process.
    SignalStorm() : fTarget(pthread_self()) {
        struct sigaction action = {};
        action.sa_handler = [](int) {};
        // Without SA_RESTART, so that the kernel hands EINTR back.
        sigaction(SIGUSR1, &action, &fPrevious);
        fThread = std::thread([this] {
            while (!fStop.load()) {
                pthread_kill(fTarget, SIGUSR1);
                // One signal is not enough: if it lands before the blocking call begins, the
                // handler uses it up and nothing is interrupted. Hence another every 2 ms.
                usleep(2000);
            }
        });
    }
    ~SignalStorm() {
        // The sender is joined before the old action comes back. A signal sent after that would
        // meet the previous action, which by default ends the process.
        fStop = true;
        fThread.join();
        sigaction(SIGUSR1, &fPrevious, nullptr);
    }

private:
    pthread_t fTarget;
    struct sigaction fPrevious;
    std::atomic<bool> fStop{false};
    std::thread fThread;
};

class SyscallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/sorvane-syscall-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }

    sockaddr_un Address(const char* name) const {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The path must fit in sun_path, 108 bytes on Linux, or snprintf cuts it short. The folder
        // takes 32 characters, which leaves room for short names only.
        snprintf(address.sun_path, sizeof(address.sun_path), "%s/%s", fFolder.c_str(), name);
        return address;
    }
    FileDescriptor Listener(const sockaddr_un& address, int backlog) const {
        FileDescriptor fd;
        EXPECT_EQ(Syscall::Socket(AF_UNIX, SOCK_STREAM, &fd), B_OK);
        EXPECT_EQ(bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        // With a negative backlog the socket is bound but never listens: its file exists, yet a
        // connect to it is refused.
        if (backlog >= 0) {
            EXPECT_EQ(listen(fd.Get(), backlog), 0);
        }
        return fd;
    }

    std::string fFolder;
};

TEST_F(SyscallTest, AnOwnerClosesItsDescriptorWhenItGoesAndHandsItOnWhenMoved) {
    int raw;
    {
        FileDescriptor first;
        ASSERT_EQ(Syscall::Open("/dev/null", O_RDONLY, 0, &first), B_OK);
        raw = first.Get();
        EXPECT_NE(fcntl(raw, F_GETFD) & FD_CLOEXEC, 0) << "a launched program inherits it";
        // The source has to give up its number here, or both owners would close the same
        // descriptor.
        FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.IsValid());
        EXPECT_EQ(second.Get(), raw);
        FileDescriptor third;
        ASSERT_EQ(Syscall::Open("/dev/null", O_RDONLY, 0, &third), B_OK);
        const int replaced = third.Get();
        // The target already owns an open descriptor, which the assignment must close before
        // taking over raw. From here third is the one owner of raw and closes it at the end of the
        // block.
        third = std::move(second);
        EXPECT_FALSE(IsOpen(replaced)) << "the descriptor moved over was left open";
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST_F(SyscallTest, AFailedOpenLeavesTheOwnerEmpty) {
    FileDescriptor fd;
    EXPECT_EQ(Syscall::Open((fFolder + "/missing").c_str(), O_RDONLY, 0, &fd), B_ENTRY_NOT_FOUND);
    EXPECT_FALSE(fd.IsValid());
}

TEST_F(SyscallTest, ReadAtReadsAtItsOffsetWhereverThePositionIs) {
    FileDescriptor fd;
    ASSERT_EQ(Syscall::Open((fFolder + "/file").c_str(), O_RDWR | O_CREAT, 0600, &fd), B_OK);
    // Leaves the position at 6, the end of the file. The last Read returns 0 only if it is still
    // there; had a ReadAt left it at 3, Read would return the three bytes "def".
    ASSERT_EQ(Syscall::Write(fd.Get(), "abcdef", 6), 6);
    // Reads fill at most three bytes, so the fourth stays zero and ends the string.
    char text[4] = {};
    EXPECT_EQ(Syscall::ReadAt(fd.Get(), text, 3, 2), 3);
    EXPECT_STREQ(text, "cde");
    EXPECT_EQ(Syscall::ReadAt(fd.Get(), text, 3, 0), 3);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(Syscall::Read(fd.Get(), text, 3), 0) << "the file's position moved";
}

TEST_F(SyscallTest, ALockHeldByAnotherOpenWouldBlock) {
    const std::string path = fFolder + "/lock";
    FileDescriptor first, second;
    ASSERT_EQ(Syscall::Open(path.c_str(), O_RDWR | O_CREAT, 0600, &first), B_OK);
    // The file is opened a second time because such a lock belongs to the open, not to the
    // process. A duplicate of the first descriptor would share its lock and never conflict.
    ASSERT_EQ(Syscall::Open(path.c_str(), O_RDWR, 0, &second), B_OK);
    EXPECT_EQ(Syscall::Lock(first.Get(), LOCK_EX | LOCK_NB), B_OK);
    EXPECT_EQ(Syscall::Lock(second.Get(), LOCK_EX | LOCK_NB), B_WOULD_BLOCK);
    first.Reset();
    EXPECT_EQ(Syscall::Lock(second.Get(), LOCK_EX | LOCK_NB), B_OK);
}

// A poll that started its timeout over after each signal would never end
// under a steady rain of them.
TEST_F(SyscallTest, APollUnderSignalsStillEndsAtItsTimeoutAndNotBefore) {
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    // The writer stays open and silent for the whole wait. If it were closed, poll would report a
    // hang-up and return 1 before the timeout.
    FileDescriptor reader(pipeFds[0]), writer(pipeFds[1]);
    pollfd wait = {reader.Get(), POLLIN, 0};
    // In microseconds: 100 ms, long enough for dozens of signals at one every 2 ms.
    constexpr bigtime_t kTimeout = 100000;
    const bigtime_t start = Syscall::MonotonicTime();
    ssize_t ready;
    {
        SignalStorm storm;
        ready = Syscall::Poll(&wait, 1, kTimeout);
    }
    EXPECT_EQ(ready, 0) << "a signal ended the wait as a failure or an event";
    EXPECT_GE(Syscall::MonotonicTime() - start, kTimeout) << "a signal cut the wait short";
}

TEST_F(SyscallTest, APollSeesAnEventAndAZeroTimeoutDoesNotWait) {
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    FileDescriptor reader(pipeFds[0]), writer(pipeFds[1]);
    pollfd wait = {reader.Get(), POLLIN, 0};
    EXPECT_EQ(Syscall::Poll(&wait, 1, 0), 0);
    ASSERT_EQ(Syscall::Write(writer.Get(), "x", 1), 1);
    // The byte is already in the pipe, so this wait ends at once although -1 sets no time limit.
    EXPECT_EQ(Syscall::Poll(&wait, 1, -1), 1);
    EXPECT_NE(wait.revents & POLLIN, 0);
}

TEST_F(SyscallTest, ConnectSaysWhetherAnyoneListens) {
    struct Case {
        const char* name;
        int backlog; // -1: a socket file that nobody listens on; -2: no file
        status_t status;
    };
    // The kernel tells the last two cases apart, as a refused connection and a missing file, but
    // callers get one status for both.
    const Case cases[] = {
        {"a listener", 4, B_OK},
        {"a socket file nobody listens on", -1, B_ENTRY_NOT_FOUND},
        {"no socket file", -2, B_ENTRY_NOT_FOUND},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new name: closing a listener leaves its socket file behind, and bind
        // fails on a path that exists.
        const std::string name = "socket" + std::to_string(index++);
        const sockaddr_un address = Address(name.c_str());
        FileDescriptor listener;
        if (c.backlog != -2)
            listener = Listener(address, c.backlog);
        FileDescriptor fd;
        ASSERT_EQ(Syscall::Socket(AF_UNIX, SOCK_STREAM, &fd), B_OK);
        EXPECT_EQ(Syscall::Connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address),
                                   sizeof(address)),
                  c.status);
    }
}

// A connect that asked again after a signal would wait for the full listener
// for good; the interrupted one ends and says so.
TEST_F(SyscallTest, AnInterruptedConnectEndsWithoutAskingAgain) {
    const sockaddr_un address = Address("full");
    // On Linux a backlog of 0 still admits one waiting connection, so a single request fills this
    // listener.
    const FileDescriptor listener = Listener(address, 0);
    const auto* target = reinterpret_cast<const sockaddr*>(&address);
    // The one request the listener queues; nobody ever accepts it.
    FileDescriptor queued;
    // Non-blocking, so that a listener with no room would fail the assertion below instead of
    // hanging the test.
    ASSERT_EQ(Syscall::Socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, &queued), B_OK);
    ASSERT_EQ(Syscall::Connect(queued.Get(), target, sizeof(address)), B_OK);
    FileDescriptor fd;
    ASSERT_EQ(Syscall::Socket(AF_UNIX, SOCK_STREAM, &fd), B_OK);
    status_t status;
    {
        SignalStorm storm;
        // This socket blocks, and with the queue full only a signal can end the call.
        status = Syscall::Connect(fd.Get(), target, sizeof(address));
    }
    EXPECT_EQ(status, B_INTERRUPTED);
}

TEST_F(SyscallTest, AnAcceptWithNobodyWaitingWouldBlock) {
    const sockaddr_un address = Address("accept");
    FileDescriptor listener = Listener(address, 4);
    ASSERT_EQ(fcntl(listener.Get(), F_SETFL, O_NONBLOCK), 0);
    FileDescriptor connection;
    EXPECT_EQ(Syscall::Accept(listener.Get(), &connection), B_WOULD_BLOCK);
    FileDescriptor peer;
    ASSERT_EQ(Syscall::Socket(AF_UNIX, SOCK_STREAM, &peer), B_OK);
    ASSERT_EQ(
        Syscall::Connect(peer.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
        B_OK);
    EXPECT_EQ(Syscall::Accept(listener.Get(), &connection), B_OK);
    // An accepted socket does not inherit close-on-exec from its listener, so Accept has to see to
    // it separately.
    EXPECT_NE(fcntl(connection.Get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(SyscallTest, ASleepUnderSignalsLastsUntilItsDeadline) {
    // The deadline is a point in time, 50 ms ahead, so a sleep that is interrupted can go on
    // towards the same value without adding up delays.
    const bigtime_t deadline = Syscall::MonotonicTime() + 50000;
    status_t status;
    {
        SignalStorm storm;
        status = Syscall::SleepUntil(deadline);
    }
    EXPECT_EQ(status, B_OK);
    EXPECT_GE(Syscall::MonotonicTime(), deadline);
}

} // namespace
