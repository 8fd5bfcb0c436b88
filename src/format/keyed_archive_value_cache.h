#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The keyed archiver's caches of the values it wrote last, so that equal values are shared.
namespace billable::keyed_archive_detail {

// Equal texts and equal dates met recently are written once and shared, through small
// direct-mapped caches keyed by the value's hash. A value pushed out is simply written again when
// next met (sharing is allowed, never required), so each value costs one probe of a table that
// stays in the processor's cache, whatever the size of the archive. A slot keeps the value's UID
// object too, and short texts themselves, so a hit touches nothing else.
struct TextSlot {
    std::uint64_t hash = 0;
    std::uint32_t entry = 0;  // 0: empty ("$null" is never cached)
    std::uint32_t uid = 0;
    std::uint32_t text = 0;  // the string object, compared when the text is too long to keep here
    std::uint32_t length = 0;
    static constexpr std::size_t kInline = 40;
    char chars[kInline];
};
static_assert(sizeof(TextSlot) == 64);

struct DateSlot {
    std::uint64_t bits = 0;
    std::uint32_t entry = 0;
    std::uint32_t uid = 0;
};

constexpr std::size_t kTextSlots = 1u << 14;
constexpr std::size_t kDateSlots = 1u << 14;

// The caches of recent texts and dates, a megabyte and more that every archiver would otherwise
// allocate, fill and fault in afresh: a thread keeps its last set for its next archiver.
struct RecentValues {
    std::vector<TextSlot> texts = std::vector<TextSlot>(kTextSlots);
    std::vector<DateSlot> dates = std::vector<DateSlot>(kDateSlots);

    // This thread's last set, emptied, or a new one.
    static std::unique_ptr<RecentValues> take();
    static void giveBack(std::unique_ptr<RecentValues> values);
};

inline std::uint64_t mixBits(std::uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return v;
}

// A quick hash for the short texts that repeat (names, identifiers).
inline std::uint64_t hashText(std::string_view text) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    const std::size_t n = text.size();
    if (n > 32) return std::hash<std::string_view>{}(text);
    std::uint64_t a = 0, b = 0;
    if (n > 16) {
        std::uint64_t c, d;
        std::memcpy(&a, text.data(), 8);
        std::memcpy(&c, text.data() + 8, 8);
        std::memcpy(&d, text.data() + n - 16, 8);
        std::memcpy(&b, text.data() + n - 8, 8);
        a ^= mixBits(c + kMul);
        b ^= mixBits(d ^ kMul);
    } else if (n >= 8) {
        std::memcpy(&a, text.data(), 8);
        std::memcpy(&b, text.data() + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, text.data(), 4);
        std::memcpy(&y, text.data() + n - 4, 4);
        a = x, b = y;
    } else if (n > 0) {
        a = (std::uint64_t{static_cast<unsigned char>(text[0])} << 16) |
            (std::uint64_t{static_cast<unsigned char>(text[n / 2])} << 8) |
            static_cast<unsigned char>(text[n - 1]);
    }
    return mixBits((a * kMul) ^ (b + n) ^ (b >> 29));
}

}  // namespace billable::keyed_archive_detail
