#ifndef SHELF_LOCK_H
#define SHELF_LOCK_H

#include <SupportDefs.h>

#include <string>

// Lets one shelf at a time own its file, so that a shelf quitting cannot
// write over what another added meanwhile. An exclusive lock on a file of
// its own beside the shelf file (the shelf file itself is replaced on every
// save); the kernel drops it when its holder ends.
class ShelfLock {
public:
    ShelfLock() = default;
    ~ShelfLock();
    ShelfLock(const ShelfLock&) = delete;
    ShelfLock& operator=(const ShelfLock&) = delete;

    // B_BUSY while another shelf holds the lock.
    status_t Acquire(const std::string& shelfPath);

private:
    int fFd = -1;
};

#endif // SHELF_LOCK_H
