#ifndef _PRIVATE_KERNEL_STARTUP_MEMORY_H
#define _PRIVATE_KERNEL_STARTUP_MEMORY_H

namespace BPrivate {

// Gives back what start-up alone needed, once per process; later calls do
// nothing. The heap's free pages go back to the system, and the process lets
// go of the library and file pages it mapped while starting (the font lookup,
// the X connection's set-up): only pages that hold nothing but the file's own
// bytes, read again from the page cache on the next use. What the running
// program uses comes back with its first tick; what it never uses again stays
// out of its resident set.
void ReleaseStartupMemory();

// Start-up work that may still be under way when a window shows (the font's
// glyphs, rendered on a thread of their own): the release first calls finish,
// which waits for it, so that the pages it touches go too.
void SetStartupWork(void (*finish)());

} // namespace BPrivate

#endif // _PRIVATE_KERNEL_STARTUP_MEMORY_H
