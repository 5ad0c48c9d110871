#ifndef PLATFORM_APP_WINDOW_REGISTRY_H
#define PLATFORM_APP_WINDOW_REGISTRY_H

#include <SupportDefs.h>

#include <functional>
#include <vector>

class BLooper;

namespace BPrivate {

// Asks a window to come to the front of the screen.
inline constexpr uint32 kActivateWindow = '_ACT';

// The process's windows, as the application sees them. A window adds itself
// when it is built. Its destruction withdraws it first, so that nothing
// reaches it any more, and removes it last, once its views (whose code may
// live in an add-on image) are gone; while a visitor of ForEachWindow runs,
// no window can be withdrawn. Each registration gets a serial number of its
// own, so that a window is never mistaken for a later one built at the same
// address.
void RegisterWindow(BLooper* window);
void WithdrawWindow(BLooper* window);
void UnregisterWindow(BLooper* window);
void ForEachWindow(const std::function<void(BLooper* window, uint64 serial)>& visit);
int32 CountWindows();
// Blocks until none of the given registrations remains, withdrawn or not,
// nor any window that was already withdrawn: one being destroyed is still
// running its views' code.
void WaitUntilGone(const std::vector<uint64>& serials);

} // namespace BPrivate

#endif // PLATFORM_APP_WINDOW_REGISTRY_H
