#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// Asking the processor for memory ahead of its use. Each use here pays for itself on a figure of
// bench/README.md; one that stops paying goes.
namespace billable {

// Asks for the cache line holding `p` ahead of a read: a hint, never a fault (any address will
// do, null included).
inline void prefetchForRead(const void* p) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

namespace prefetch_detail {
template <class T>
const T* address(const T* p) noexcept {
    return p;
}
template <class T>
const T* address(const std::shared_ptr<T>& p) noexcept {
    return p.get();
}
template <class T>
const T* address(const std::unique_ptr<T>& p) noexcept {
    return p.get();
}
}  // namespace prefetch_detail

// Calls visit(item) for every item of `items` (pointers; null ones skipped), in order, having
// asked for the fields `fields` name (getters returning a reference, such as
// &Session::projectIDref) of the item a few places ahead. Records made one at a time lie all over
// the heap, and a walk that reads a field or two of each would otherwise wait for memory at every
// step; asking for whole records instead gains nothing.
// Every project's total over 200,000 sessions: 1.4 times as long without it; an added invoice's
// walk over them, 1.15 times.
template <class Pointers, class Visit, class Field, class... Fields>
void visitPrefetched(const Pointers& items, Visit&& visit, Field field, Fields... fields) {
    constexpr std::size_t kAhead = 8;
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            if (const auto* ahead = prefetch_detail::address(items[i + kAhead])) {
                prefetchForRead(std::addressof(std::invoke(field, *ahead)));
                (prefetchForRead(std::addressof(std::invoke(fields, *ahead))), ...);
            }
        }
        if (const auto* item = prefetch_detail::address(items[i])) visit(*item);
    }
}

}  // namespace billable
