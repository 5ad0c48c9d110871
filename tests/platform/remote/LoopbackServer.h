#ifndef TESTS_PLATFORM_REMOTE_LOOPBACK_SERVER_H
#define TESTS_PLATFORM_REMOTE_LOOPBACK_SERVER_H

// A small HTTP server on a free loopback port, in a thread of the test: each
// request gets the reply the test chose (or none at all, for a host that
// hangs), and the server keeps the requests' heads for the test to read.
// Everything ends when the object goes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    // reply: the whole answer, status line included; empty to never answer.
    explicit LoopbackServer(std::string reply) : fReply(std::move(reply)) {
        fListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(fListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(fListen, 16) != 0 ||
            getsockname(fListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        fPort = ntohs(address.sin_port);
        if (pipe2(fStop, O_CLOEXEC) != 0)
            return;
        fThread = std::thread(&LoopbackServer::Serve, this);
    }

    ~LoopbackServer() {
        if (fThread.joinable()) {
            (void)!write(fStop[1], "x", 1);
            fThread.join();
        }
        for (int fd : {fListen, fStop[0], fStop[1]}) {
            if (fd >= 0)
                close(fd);
        }
    }

    int Port() const { return fPort; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(fPort); }

    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> guard(fLock);
        return fRequests;
    }

private:
    void Serve() {
        std::vector<int> clients;
        std::vector<std::string> heads;
        for (;;) {
            std::vector<pollfd> fds = {{fStop[0], POLLIN, 0}, {fListen, POLLIN, 0}};
            for (int client : clients)
                fds.push_back({client, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 5000) < 0 || fds[0].revents != 0)
                break;
            if (fds[1].revents != 0) {
                const int client = accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    clients.push_back(client);
                    heads.emplace_back();
                }
            }
            for (size_t i = 2; i < fds.size(); i++) {
                if (fds[i].revents == 0)
                    continue;
                const size_t c = i - 2;
                char buffer[4096];
                const ssize_t n = read(clients[c], buffer, sizeof(buffer));
                if (n <= 0) {
                    close(clients[c]);
                    clients[c] = -1;
                    continue;
                }
                heads[c].append(buffer, size_t(n));
                if (heads[c].find("\r\n\r\n") == std::string::npos)
                    continue;
                {
                    std::lock_guard<std::mutex> guard(fLock);
                    fRequests.push_back(heads[c]);
                }
                heads[c].clear();
                if (fReply.empty())
                    continue;
                for (size_t sent = 0; sent < fReply.size();) {
                    const ssize_t w =
                        send(clients[c], fReply.data() + sent, fReply.size() - sent, MSG_NOSIGNAL);
                    if (w <= 0)
                        break;
                    sent += size_t(w);
                }
            }
            for (size_t c = clients.size(); c-- > 0;) {
                if (clients[c] < 0) {
                    clients.erase(clients.begin() + long(c));
                    heads.erase(heads.begin() + long(c));
                }
            }
        }
        for (int client : clients)
            close(client);
    }

    std::string fReply;
    int fListen = -1;
    int fStop[2] = {-1, -1};
    int fPort = 0;
    std::mutex fLock;
    std::vector<std::string> fRequests;
    std::thread fThread;
};

// An HTTP/1.1 reply with a body, kept open for the next request.
inline std::string HttpReply(const std::string& status, const std::string& body,
                             const std::string& headers = "") {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + headers + "\r\n" + body;
}

// A free loopback port that nothing listens on.
inline int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

#endif // TESTS_PLATFORM_REMOTE_LOOPBACK_SERVER_H
