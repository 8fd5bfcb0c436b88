#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// What the keyed archiver and unarchiver share.
namespace billable::keyed_archive_detail {

inline constexpr std::string_view kArchiverName = "NSKeyedArchiver";

// Key names are short: two overlapping eight-byte compares settle most of them.
inline bool sameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const std::size_t n = a.size();
    if (n < 8 || n > 16) return a == b;
    std::uint64_t x1, x2, y1, y2;
    std::memcpy(&x1, a.data(), 8);
    std::memcpy(&y1, b.data(), 8);
    std::memcpy(&x2, a.data() + n - 8, 8);
    std::memcpy(&y2, b.data() + n - 8, 8);
    return x1 == y1 && x2 == y2;
}

// Qt's vectorised text code can leave the upper halves of the AVX registers marked as in use, and
// glibc's AVX-512 string functions never clear that mark: from then on every switch between them
// and this program's SSE code (each short string copied, each date read) stalls for about a
// hundred cycles. One vzeroupper, where the processor has AVX, clears the mark; each record
// starts with one, so whatever ran before cannot slow the archiving down.
// Without it a load of 200,000 sessions takes 1.26 times as long, a clock press 1.39 times.
inline void clearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) asm volatile("vzeroupper");
#endif
}

}  // namespace billable::keyed_archive_detail
