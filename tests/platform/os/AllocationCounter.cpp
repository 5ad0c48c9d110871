/*
 * Replaces the global operator new and delete with versions built on malloc, posix_memalign and
 * free, and counts requests in one atomic shared by all threads. The new forms all end in
 * Allocate, the throwing ones by way of AllocateOrThrow. A test reads Count before and after a
 * call and compares the two.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> sAllocations{0};

void* Allocate(size_t size, size_t alignment) {
    // Relaxed order is enough, as the counter guards no other data. Counting comes before the
    // attempt, so a failed request counts too.
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    // operator new must give a non-null pointer even for zero bytes, but malloc(0) may return
    // null, which would pass for a failure.
    if (size == 0)
        size = 1;
    void* memory = nullptr;
    // The forms without an alignment pass 0 and so use malloc. Only larger alignments reach
    // posix_memalign, which refuses those smaller than a pointer.
    if (alignment <= alignof(std::max_align_t))
        memory = std::malloc(size);
    else if (posix_memalign(&memory, alignment, size) != 0)
        memory = nullptr;
    return memory;
}

void* AllocateOrThrow(size_t size, size_t alignment) {
    void* memory = Allocate(size, alignment);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

} // namespace

size_t AllocationCounter::Count() {
    return sAllocations.load(std::memory_order_relaxed);
}

// All the replaceable forms, so that none comes from elsewhere (the sanitizer
// runtime brings its own and would clash with a partial set).
void* operator new(size_t size) {
    return AllocateOrThrow(size, 0);
}
void* operator new[](size_t size) {
    return AllocateOrThrow(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<size_t>(alignment));
}
// The nothrow forms skip AllocateOrThrow: they report failure as null, and an exception leaving a
// noexcept function would end the process.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<size_t>(alignment));
}

// free takes memory from malloc and posix_memalign alike, and null as well, so the delete forms
// can ignore size and alignment.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
