#include "kernel/StartupMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace BPrivate {

namespace {

// A read-only mapping of a file whose pages are all the file's own: nothing
// was written into it (a relocated page would count as anonymous), so
// dropping its pages loses nothing.
struct Mapping {
    unsigned long start = 0;
    unsigned long end = 0;
    bool candidate = false;
};

void Release(const Mapping& mapping) {
    if (mapping.candidate && mapping.end > mapping.start)
        madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED);
}

void ReleaseFilePages() {
    FILE* smaps = fopen("/proc/self/smaps", "re");
    if (smaps == nullptr)
        return;
    char line[512];
    Mapping mapping;
    bool anonymous = false;
    while (fgets(line, sizeof(line), smaps) != nullptr) {
        unsigned long start, end, offset, inode;
        char permissions[5];
        char device[16];
        int pathAt = -1;
        if (sscanf(line, "%lx-%lx %4s %lx %15s %lu %n", &start, &end, permissions, &offset, device,
                   &inode, &pathAt) == 6 &&
            pathAt > 0) {
            if (!anonymous)
                Release(mapping);
            // Private or shared, but never writable, and backed by a file
            // rather than [vdso] and its kin.
            mapping = {start, end,
                       permissions[0] == 'r' && permissions[1] == '-' && inode != 0 &&
                           line[pathAt] == '/'};
            anonymous = false;
            continue;
        }
        unsigned long kilobytes;
        if (sscanf(line, "Anonymous: %lu kB", &kilobytes) == 1 && kilobytes > 0)
            anonymous = true;
    }
    if (!anonymous)
        Release(mapping);
    fclose(smaps);
}

std::atomic<void (*)()> sFinish{nullptr};

} // namespace

void SetStartupWork(void (*finish)()) {
    sFinish.store(finish);
}

void ReleaseStartupMemory() {
    static std::atomic<bool> released{false};
    if (released.exchange(true))
        return;
    if (void (*finish)() = sFinish.exchange(nullptr))
        finish();
    malloc_trim(0);
    ReleaseFilePages();
}

} // namespace BPrivate
