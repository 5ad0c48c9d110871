#ifndef _PLATFORM_REMOTE_NETWORK_THREAD_H
#define _PLATFORM_REMOTE_NETWORK_THREAD_H

#include "remote/HostAddress.h"
#include "remote/RemoteHost.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace BPrivate {

// The one thread that asks other machines for their metrics: one libcurl
// multi handle serves every watched host, each asked once a second for its
// processor and chip series in one request with a deadline under a second,
// so that a host that is slow or gone never delays another. Only http and
// https, also after a redirect; TLS is verified against the system's
// certificates, or against the bundle SSL_CERT_FILE names. The thread waits
// in one poll between requests and ends at once when the process does.
class NetworkThread {
public:
    static constexpr bigtime_t kRequestPeriod = 1000000;
    static constexpr long kDeadlineMs = 900;

    // The process's thread, started on the first call.
    static NetworkThread& Get();
    ~NetworkThread();

    // The host at address, asked from now on; the same host for the same key.
    // Lives as long as the process.
    RemoteHost* Watch(const HostAddress& address);
    // The host Watch made for key, or NULL.
    RemoteHost* Find(const char* key);

    // One host's request, kept from one second to the next.
    struct Transfer;

private:
    NetworkThread();
    bool Prepare(Transfer& transfer);
    void Loop();
    void TakeNewHosts();
    void StartDue(bigtime_t now);
    void Finish(Transfer& transfer, int result);
    int PollTimeout(bigtime_t now) const;

    void* fMulti = nullptr;
    std::mutex fLock;
    std::vector<std::unique_ptr<Transfer>> fNew; // added by Watch, taken by the thread
    std::vector<std::unique_ptr<Transfer>> fTransfers;
    std::vector<RemoteHost*> fHosts; // every host Watch made, under fLock
    std::atomic<bool> fQuit{false};
    std::thread fThread;
};

} // namespace BPrivate

#endif // _PLATFORM_REMOTE_NETWORK_THREAD_H
