// request-floor curl URL
// request-floor socket HOST PORT PATH
//
// What asking a host once a second costs at the least, as a floor beside a
// monitor watching it: the same request on a steady one-second grid over one
// kept connection, its reply read whole and thrown away, nothing shown.
//   curl    through libcurl, one easy handle for the whole run;
//   socket  written and read on a plain TCP socket, an HTTP/1.1 request and
//           its reply, chunked or of a stated length, taken apart by hand.
// Runs until it is ended. A failed request is said on standard error and the
// next one is made on time.
#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Sleeps until the next whole second after start.
void WaitForNext(timespec* next) {
    next->tv_sec++;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, next, nullptr) != 0) {
    }
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

int RunCurl(const char* url) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    if (easy == nullptr)
        return 1;
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 900L);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        if (const CURLcode result = curl_easy_perform(easy); result != CURLE_OK)
            fprintf(stderr, "request-floor: %s\n", curl_easy_strerror(result));
        WaitForNext(&next);
    }
}

// One reply read from a connection: the header up to its blank line, then a
// body of Content-Length bytes or of chunks up to the empty one.
class ReplyReader {
public:
    explicit ReplyReader(int fd) : fFd(fd) {}

    bool ReadReply() {
        const size_t headerEnd = ReadUntil("\r\n\r\n");
        if (headerEnd == std::string::npos)
            return false;
        std::string header = fBuffer.substr(0, headerEnd);
        fBuffer.erase(0, headerEnd + 4);
        for (char& c : header)
            c = char(tolower(static_cast<unsigned char>(c)));
        if (header.compare(0, 13, "http/1.1 200 ") != 0)
            return false;
        if (const size_t length = header.find("\r\ncontent-length:"); length != std::string::npos)
            return Skip(strtoul(header.c_str() + length + 17, nullptr, 10));
        for (;;) {
            const size_t line = ReadUntil("\r\n");
            if (line == std::string::npos)
                return false;
            const size_t size = strtoul(fBuffer.c_str(), nullptr, 16);
            fBuffer.erase(0, line + 2);
            // A chunk's data, and the line end after it.
            if (!Skip(size + 2))
                return false;
            if (size == 0)
                return true;
        }
    }

private:
    bool Fill() {
        char data[65536];
        const ssize_t got = recv(fFd, data, sizeof(data), 0);
        if (got <= 0)
            return false;
        fBuffer.append(data, size_t(got));
        return true;
    }

    size_t ReadUntil(const char* end) {
        for (;;) {
            if (const size_t at = fBuffer.find(end); at != std::string::npos)
                return at;
            if (fBuffer.size() > (1 << 20) || !Fill())
                return std::string::npos;
        }
    }

    bool Skip(size_t count) {
        while (fBuffer.size() < count) {
            count -= fBuffer.size();
            fBuffer.clear();
            if (!Fill())
                return false;
        }
        fBuffer.erase(0, count);
        return true;
    }

    int fFd;
    std::string fBuffer;
};

int Connect(const char* host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1)
        return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int RunSocket(const char* host, int port, const char* path) {
    const std::string request = std::string("GET ") + path + " HTTP/1.1\r\nHost: " + host + ":" +
                                std::to_string(port) + "\r\nUser-Agent: request-floor\r\n\r\n";
    int fd = -1;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        if (fd < 0)
            fd = Connect(host, port);
        bool done = fd >= 0 && send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                                   ssize_t(request.size());
        if (done)
            done = ReplyReader(fd).ReadReply();
        if (!done) {
            fprintf(stderr, "request-floor: no whole reply from %s:%d\n", host, port);
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
        WaitForNext(&next);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "curl") == 0)
        return RunCurl(argv[2]);
    if (argc == 5 && strcmp(argv[1], "socket") == 0)
        return RunSocket(argv[2], atoi(argv[3]), argv[4]);
    fprintf(stderr, "usage: request-floor curl URL | request-floor socket HOST PORT PATH\n");
    return 2;
}
