#include "NetworkThread.h"

#include <PrintableText.h>

#include "remote/QueryReply.h"
#include "storage/Syscall.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace BPrivate {

namespace {

// Only the two collectors a monitor shows, so that the host does no other
// work for us. The brackets are written as an address writes them.
constexpr char kCollectors[] = "collect%5B%5D=cpu&collect%5B%5D=hwmon";

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

// Every byte but the unreserved ones as %XX, as a query parameter's value.
std::string QueryParameter(std::string_view value) {
    std::string encoded;
    for (char c : value) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xf];
        }
    }
    return encoded;
}

// A host's node_exporter is asked for its two collectors, a server for the
// host's series by their instance label.
std::string RequestUrl(const HostAddress& address) {
    if (!address.instance.empty())
        return address.url + "/api/v1/query?query=" + QueryParameter(HostQuery(address.instance));
    return address.url + (address.url.find('?') == std::string::npos ? "?" : "&") + kCollectors;
}

} // namespace

struct NetworkThread::Transfer {
    std::unique_ptr<RemoteHost> host;
    std::string url;
    CURL* easy = nullptr;
    std::string body;
    bool running = false;
    bool tooLong = false;
    bigtime_t started = 0;
    bigtime_t due = 0;
    // A server's clock less ours, from its quickest answer so far, so that
    // the same sample always has the same time here.
    bigtime_t serverAhead = 0;
    bool clockKnown = false;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
    }
};

namespace {

std::string LowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

size_t Receive(char* data, size_t size, size_t count, void* cookie) {
    auto* transfer = static_cast<NetworkThread::Transfer*>(cookie);
    const size_t length = size * count;
    if (transfer->body.size() + length > kMaxMetricsReply) {
        transfer->tooLong = true;
        // Less than was given ends the transfer with an error.
        return 0;
    }
    transfer->body.append(data, length);
    return length;
}

// What went wrong, in a few words a user can act on.
std::string Reason(const NetworkThread::Transfer& transfer, CURLcode result) {
    long osError = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &osError);
    switch (result) {
    case CURLE_COULDNT_CONNECT:
        if (osError != 0)
            return LowerFirst(strerror(int(osError)));
        return "cannot connect";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "host name not found";
    case CURLE_OPERATION_TIMEDOUT:
        return "no answer within " + std::to_string(NetworkThread::kDeadlineMs) + " ms";
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
        if (transfer.tooLong || result == CURLE_FILESIZE_EXCEEDED)
            return "the reply is longer than 4 MiB";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        return "certificate not trusted (" + printable_text(transfer.error) +
               "); SSL_CERT_FILE may name the bundle that holds it";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "redirected to an address that is not http or https";
    case CURLE_TOO_MANY_REDIRECTS:
        return "too many redirects";
    default:
        break;
    }
    return printable_text(transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(result));
}

} // namespace

NetworkThread& NetworkThread::Get() {
    // Made on first use and ended by the process's exit, which stops the
    // thread before the libraries it uses are torn down.
    static NetworkThread thread;
    return thread;
}

NetworkThread::NetworkThread() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fMulti = curl_multi_init();
    // No signal is ever taken here: the application's service thread takes
    // the termination signals, and a write to a closed connection is an
    // error of that write, not a signal.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    fThread = std::thread(&NetworkThread::Loop, this);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

NetworkThread::~NetworkThread() {
    fQuit.store(true);
    curl_multi_wakeup(Multi(fMulti));
    fThread.join();
    for (const std::unique_ptr<Transfer>& transfer : fTransfers) {
        if (transfer->running)
            curl_multi_remove_handle(Multi(fMulti), transfer->easy);
    }
    fTransfers.clear();
    fNew.clear();
    curl_multi_cleanup(Multi(fMulti));
    curl_global_cleanup();
}

RemoteHost* NetworkThread::Watch(const HostAddress& address) {
    if (RemoteHost* host = Find(address.key.c_str()))
        return host;
    std::lock_guard<std::mutex> guard(fLock);
    auto transfer = std::make_unique<Transfer>();
    transfer->host = std::make_unique<RemoteHost>(address);
    transfer->url = RequestUrl(address);
    RemoteHost* host = transfer->host.get();
    fHosts.push_back(host);
    fNew.push_back(std::move(transfer));
    curl_multi_wakeup(Multi(fMulti));
    return host;
}

RemoteHost* NetworkThread::Find(const char* key) {
    std::lock_guard<std::mutex> guard(fLock);
    for (RemoteHost* host : fHosts) {
        if (strcmp(key, host->Key()) == 0)
            return host;
    }
    return nullptr;
}

void NetworkThread::TakeNewHosts() {
    std::lock_guard<std::mutex> guard(fLock);
    const bigtime_t now = Syscall::MonotonicTime();
    for (std::unique_ptr<Transfer>& transfer : fNew) {
        transfer->due = now;
        fTransfers.push_back(std::move(transfer));
    }
    fNew.clear();
}

// One handle per host for the process's life, so that its connection is kept
// and reused.
bool NetworkThread::Prepare(Transfer& transfer) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr)
        return false;
    transfer.easy = easy;
    const HostAddress& address = transfer.host->Address();
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kDeadlineMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "sorvane");
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxMetricsReply));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
    if (const char* bundle = getenv("SSL_CERT_FILE"); bundle != nullptr && bundle[0] != '\0')
        curl_easy_setopt(easy, CURLOPT_CAINFO, bundle);
    if (!address.user.empty() || !address.password.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, address.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, address.password.c_str());
    }
    return true;
}

void NetworkThread::StartDue(bigtime_t now) {
    for (const std::unique_ptr<Transfer>& transfer : fTransfers) {
        if (now < transfer->due)
            continue;
        // Once a second on a steady grid; a second missed is not made up.
        while (transfer->due <= now)
            transfer->due += kRequestPeriod;
        if (transfer->running)
            continue;
        if (transfer->easy == nullptr && !Prepare(*transfer)) {
            transfer->host->Failed("out of memory");
            continue;
        }
        transfer->body.clear();
        transfer->tooLong = false;
        transfer->error[0] = '\0';
        transfer->started = now;
        if (curl_multi_add_handle(Multi(fMulti), transfer->easy) != CURLM_OK) {
            transfer->host->Failed("cannot start a request");
            continue;
        }
        transfer->running = true;
    }
}

void NetworkThread::Finish(Transfer& transfer, int code) {
    const CURLcode result = static_cast<CURLcode>(code);
    transfer.running = false;
    if (result != CURLE_OK) {
        transfer.host->Failed(Reason(transfer, result), result == CURLE_COULDNT_CONNECT ||
                                                            result == CURLE_OPERATION_TIMEDOUT);
        return;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        transfer.host->Failed("HTTP status " + std::to_string(status));
        return;
    }
    // The host read its processor times about when its first byte came.
    curl_off_t firstByte = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
    const bigtime_t answered = transfer.started + bigtime_t(firstByte);
    std::string problem;
    if (!transfer.host->Address().instance.empty()) {
        QueryReply reply;
        if (ParseQueryReply(transfer.body, &reply, &problem) != B_OK) {
            transfer.host->Failed(problem);
            return;
        }
        const bigtime_t ahead = bigtime_t(reply.evaluated * 1e6) - answered;
        if (!transfer.clockKnown || ahead > transfer.serverAhead)
            transfer.serverAhead = ahead;
        transfer.clockKnown = true;
        transfer.host->Answered(bigtime_t(reply.sampled * 1e6) - transfer.serverAhead,
                                std::move(reply.metrics));
        return;
    }
    NodeMetrics metrics;
    if (ParseNodeMetrics(transfer.body, &metrics, &problem) != B_OK) {
        transfer.host->Failed("the reply is not in the metrics text format (" + problem + ")");
        return;
    }
    if (metrics.busySeconds.empty()) {
        transfer.host->Failed("the reply holds no node_cpu_seconds_total series");
        return;
    }
    transfer.host->Answered(answered, std::move(metrics));
}

int NetworkThread::PollTimeout(bigtime_t now) const {
    bigtime_t wait = kRequestPeriod;
    for (const std::unique_ptr<Transfer>& transfer : fTransfers)
        wait = std::min(wait, transfer->due - now);
    // Rounded up, so that the poll never returns just before a request is
    // due and spins.
    return int(std::max<bigtime_t>(wait, 0) + 999) / 1000;
}

void NetworkThread::Loop() {
    while (!fQuit.load()) {
        TakeNewHosts();
        StartDue(Syscall::MonotonicTime());
        int running = 0;
        curl_multi_perform(Multi(fMulti), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi(fMulti), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // The message is gone once its handle is removed.
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(Multi(fMulti), easy);
            for (const std::unique_ptr<Transfer>& transfer : fTransfers) {
                if (transfer->easy == easy)
                    Finish(*transfer, result);
            }
        }
        curl_multi_poll(Multi(fMulti), nullptr, 0, PollTimeout(Syscall::MonotonicTime()), nullptr);
    }
}

} // namespace BPrivate
