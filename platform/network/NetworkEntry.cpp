// The network module's entry: what the platform calls once it has loaded it.
#include "NetworkThread.h"

#include "remote/NetworkModule.h"

namespace {

BPrivate::RemoteHost* Watch(const BPrivate::HostAddress& address) {
    return BPrivate::NetworkThread::Get().Watch(address);
}

BPrivate::RemoteHost* Find(const char* key) {
    return BPrivate::NetworkThread::Get().Find(key);
}

const BPrivate::NetworkModule kModule = {Watch, Find};

} // namespace

extern "C" __attribute__((visibility("default"))) const BPrivate::NetworkModule*
sorvane_network_module() {
    return &kModule;
}
