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
// when it is built and removes itself when it is destroyed; while a visitor
// of ForEachWindow runs, no window can finish its destruction. Each
// registration gets a serial number of its own, so that a window is never
// mistaken for a later one built at the same address.
void RegisterWindow(BLooper* window);
void UnregisterWindow(BLooper* window);
void ForEachWindow(const std::function<void(BLooper* window, uint64 serial)>& visit);
int32 CountWindows();
// Blocks until none of the given registrations remains.
void WaitUntilGone(const std::vector<uint64>& serials);

} // namespace BPrivate

#endif // PLATFORM_APP_WINDOW_REGISTRY_H
