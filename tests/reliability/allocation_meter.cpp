#include "reliability/allocation_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BILLABLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BILLABLE_ASAN 1
#endif
#endif

namespace {

std::atomic<long long> inUse{0};
std::atomic<long long> peak{0};
std::atomic<long long> base{0};

void grew(long long bytes) {
    const long long now = inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void shrank(long long bytes) {
    inUse.fetch_sub(bytes, std::memory_order_relaxed);
}

}  // namespace

#ifdef BILLABLE_ASAN

// Every allocation of the process, C and C++ alike, passes these hooks of the sanitizer's
// allocator; a freed block is still allocated when its hook runs, so its size can be asked.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                              void (*)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void*);
}

namespace {

void onMalloc(const volatile void*, std::size_t size) {
    grew(static_cast<long long>(size));
}

void onFree(const volatile void* block) {
    shrank(static_cast<long long>(__sanitizer_get_allocated_size(block)));
}

const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

}  // namespace

namespace billable::test {
bool AllocationMeter::available() {
    return hooksInstalled;
}
}  // namespace billable::test

#else

// Without the sanitizer, what C++ allocates is counted (Qt's byte arrays use malloc and are not).
#include <malloc.h>

void* operator new(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    grew(static_cast<long long>(malloc_usable_size(block)));
    return block;
}

void operator delete(void* block) noexcept {
    if (!block) return;
    shrank(static_cast<long long>(malloc_usable_size(block)));
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete[](void* block) noexcept {
    operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace billable::test {
bool AllocationMeter::available() {
    return true;
}
}  // namespace billable::test

#endif

namespace billable::test {

AllocationMeter::AllocationMeter() {
    const long long now = inUse.load(std::memory_order_relaxed);
    base.store(now, std::memory_order_relaxed);
    peak.store(now, std::memory_order_relaxed);
}

AllocationMeter::~AllocationMeter() = default;

std::size_t AllocationMeter::peakBytes() const {
    const long long above = peak.load(std::memory_order_relaxed) - base.load();
    return above > 0 ? static_cast<std::size_t>(above) : 0;
}

}  // namespace billable::test
