/*
 * Hands out record memory from 2 MB blocks mapped at addresses aligned to their size, moving a
 * pointer forward through the current block. Each block counts holds: one for the pool while the
 * block is current, and one per allocation. release finds the block by masking the address and
 * drops a hold, and the last drop unmaps the block. Scope sets a per-thread current pool and puts
 * back the previous one when it ends; makeRecord reads that pool.
 */
#include "platform/record_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#define BILLABLE_POISON(start, size) ASAN_POISON_MEMORY_REGION(start, size)
#define BILLABLE_UNPOISON(start, size) ASAN_UNPOISON_MEMORY_REGION(start, size)
#else
#define BILLABLE_POISON(start, size) ((void)(start), (void)(size))
#define BILLABLE_UNPOISON(start, size) ((void)(start), (void)(size))
#endif

namespace billable {

// At the start of every block: one hold for the pool while the block is its current one, and one
// per record in it.
struct RecordPool::Block {
    std::atomic<std::size_t> holds{1};
};

namespace {

constexpr std::size_t kHeaderSize = 64;
static_assert(sizeof(std::atomic<std::size_t>) <= kHeaderSize);

thread_local RecordPool* currentPool = nullptr;

// A block aligned to its size, so that any address in it finds the block's start.
char* mapBlock() {
    constexpr std::size_t size = RecordPool::kBlockSize;
    // Maps twice the size so that a size-aligned stretch always lies inside, then unmaps the parts
    // before and after that stretch.
    void* mapped =
        ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // For example, with size 0x200000 and start 0x7f0000123000, adding 0x1fffff and masking gives
    // 0x7f0000200000.
    const std::uintptr_t aligned = (start + size - 1) & ~(size - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (start + 2 * size > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), start + 2 * size - (aligned + size));
    return reinterpret_cast<char*>(aligned);
}

}  // namespace

void RecordPool::dropHold(Block* block) noexcept {
    // fetch_sub returns the count before it drops, so only the caller that takes the count from 1
    // to 0 unmaps the block.
    if (block->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    block->~Block();
    // The address range may be mapped again later: it must not stay marked as freed.
    BILLABLE_UNPOISON(block, RecordPool::kBlockSize);
    ::munmap(block, RecordPool::kBlockSize);
}

RecordPool::~RecordPool() {
    retire();
}

void* RecordPool::allocate(std::size_t bytes, std::size_t alignment) {
    const auto aligned = [&] {
        const auto at = reinterpret_cast<std::uintptr_t>(next_);
        return reinterpret_cast<char*>((at + alignment - 1) & ~(alignment - 1));
    };
    char* start = block_ ? aligned() : nullptr;
    // A request that does not fit in what is left starts a fresh block; the old block stays mapped
    // until its records are released.
    if (!block_ || bytes > static_cast<std::size_t>(end_ - start)) {
        startBlock();
        start = aligned();
    }
    next_ = start + bytes;
    block_->holds.fetch_add(1, std::memory_order_relaxed);
    BILLABLE_UNPOISON(start, bytes);
    return start;
}

void RecordPool::release(void* pointer, std::size_t bytes) noexcept {
    BILLABLE_POISON(pointer, bytes);
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    dropHold(reinterpret_cast<Block*>(address & ~(kBlockSize - 1)));
}

void RecordPool::startBlock() {
    char* start = mapBlock();
    // Mapping comes first, so if mmap throws the current block is kept; retire then drops the
    // pool's hold on the old block.
    retire();
    block_ = new (start) Block();
    next_ = start + kHeaderSize;
    end_ = start + kBlockSize;
    BILLABLE_POISON(next_, static_cast<std::size_t>(end_ - next_));
}

void RecordPool::retire() {
    if (block_) dropHold(block_);
    block_ = nullptr;
    next_ = end_ = nullptr;
}

RecordPool::Scope::Scope(RecordPool& pool) : previous_(currentPool) {
    currentPool = &pool;
}

RecordPool::Scope::~Scope() {
    currentPool = previous_;
}

RecordPool* RecordPool::current() {
    return currentPool;
}

}  // namespace billable
