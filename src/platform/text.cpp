/*
 * Builds and releases the out-of-line form of Text, and joins texts with standard strings. A text
 * of up to 22 bytes is copied into the object, with its length in the tag byte. A longer one goes
 * into one malloc'd block holding a reference count of 1, its bytes and a NUL, and the object
 * keeps the block's address and length. Copies share the block, and the last release frees it.
 */
#include "platform/text.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

namespace billable {

void Text::setShared(Block* b, std::uint32_t size) noexcept {
    // In the shared form the pointer's bytes come first, the 32-bit length directly after them,
    // and kShared goes in the tag byte.
    std::memcpy(raw_, &b, sizeof b);                         // NOLINT(bugprone-sizeof-expression)
    std::memcpy(raw_ + sizeof(Block*), &size, sizeof size);  // NOLINT(bugprone-sizeof-expression)
    raw_[kTag] = kShared;
}

Text::Text(std::string_view text) {
    if (text.size() <= kInlineSize) {
        if (!text.empty()) std::memcpy(raw_, text.data(), text.size());
        // The NUL lands at byte 22 at most, below the tag at byte 23; an empty text is just a NUL
        // with tag 0.
        raw_[text.size()] = 0;
        raw_[kTag] = static_cast<unsigned char>(text.size());
        return;
    }
    // No data file holds a text anywhere near 4 GiB (files are refused beyond 1 GiB).
    if (text.size() > UINT32_MAX - sizeof(Block)) throw std::length_error("text too long");
    void* memory = std::malloc(offsetof(Block, bytes) + text.size() + 1);
    if (!memory) throw std::bad_alloc();
    auto* b = new (memory) Block{{1}, {}};
    // The text runs on past the four bytes declared, into the rest of the allocation.
    char* const bytes = static_cast<char*>(memory) + offsetof(Block, bytes);
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    setShared(b, static_cast<std::uint32_t>(text.size()));
}

void Text::releaseShared() noexcept {
    Block* b = block();
    // fetch_sub returns the count before the decrement, so 1 means this was the last copy.
    if (b->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->~Block();
        std::free(b);
    }
    // This leaves the object an empty inline text, so a later release does nothing.
    clearInline();
}

std::ostream& operator<<(std::ostream& out, const Text& text) {
    return out << text.view();
}

// These joins yield a std::string, not a Text.
std::string operator+(const std::string& a, const Text& b) {
    std::string joined = a;
    joined += b.view();
    return joined;
}

std::string operator+(const Text& a, const std::string& b) {
    std::string joined(a.view());
    joined += b;
    return joined;
}

std::string operator+(const char* a, const Text& b) {
    std::string joined(a);
    joined += b.view();
    return joined;
}

std::string operator+(const Text& a, const char* b) {
    std::string joined(a.view());
    joined += b;
    return joined;
}

}  // namespace billable
