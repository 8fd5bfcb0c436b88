#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// A set of 64-bit numbers in one open-addressed table: a walk that asks it once per stored
// session stays within a few cache lines per question, where a map of texts hashes each text and
// follows a node. Pays for itself on the Unbilled column (bench/README.md).
namespace billable {

// An identifier of decimal digits (as the application makes them) as a number; nothing for any
// other text: one with a leading zero (another identifier than the number without it), or one
// too long for 64 bits.
inline std::optional<std::uint64_t> decimalIdentifierNumber(std::string_view id) {
    if (id.empty() || id.size() > 18 || (id.size() > 1 && id[0] == '0')) return std::nullopt;
    std::uint64_t number = 0;
    for (const char c : id) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return number;
}

class NumberSet {
public:
    void clear() {
        slots_.clear();
        size_ = 0;
    }
    void insert(std::uint64_t number) {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        std::uint64_t& slot = slots_[slotOf(number)];
        if (slot == 0) ++size_;
        slot = number + 1;
    }
    bool contains(std::uint64_t number) const {
        return !slots_.empty() && slots_[slotOf(number)] != 0;
    }
    std::size_t size() const { return size_; }

private:
    // Where `number` is, or the free slot where it would go.
    std::size_t slotOf(std::uint64_t number) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>((number * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
        while (slots_[i] != 0 && slots_[i] != number + 1) i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<std::uint64_t> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(64, old.size() * 2), 0);
        for (const std::uint64_t kept : old)
            if (kept != 0) slots_[slotOf(kept - 1)] = kept;
    }

    std::vector<std::uint64_t> slots_;  // number + 1; 0 for a free slot (half of them at least)
    std::size_t size_ = 0;
};

}  // namespace billable
