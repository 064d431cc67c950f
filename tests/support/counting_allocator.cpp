/*
 * Replaces the global operator new and delete that take no alignment argument, so every such
 * allocation adds to a shared atomic count of live bytes and every release subtracts from it. A
 * second atomic keeps the highest count reached. Each block stores its own size in front of the
 * caller's bytes, so a delete subtracts exactly what its new added.
 */
#include "tests/support/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

// Each block starts with its size, in front of what the caller gets; the
// space keeps the caller's bytes at malloc's alignment.
constexpr std::size_t kFront = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    void* block = std::malloc(size + kFront);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = size;
    // `held += size` returns the new total in one atomic step, so allocations on different threads
    // each see their own sum.
    const std::size_t now = held += size;
    std::size_t before = peak.load();
    // Retries only while this total still beats the recorded peak; a failed exchange reloads
    // `before`, so if another thread has stored a larger peak, the loop ends.
    while (now > before && !peak.compare_exchange_weak(before, now)) {
    }
    return static_cast<char*>(block) + kFront;
}

void release(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    // Steps back over the size header that allocate wrote, to reach the pointer malloc returned.
    void* block = static_cast<char*>(pointer) - kFront;
    held -= *static_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* pointer) noexcept {
    release(pointer);
}
void operator delete[](void* pointer) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer);
}

namespace tarnwick::test {

std::size_t heldBytes() {
    return held.load();
}

std::size_t peakHeldBytes() {
    return peak.load();
}

void resetPeakHeldBytes() {
    peak.store(held.load());
}

}  // namespace tarnwick::test
