#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Text conversions the property-list codecs share: property lists keep texts as ASCII or UTF-16,
// the rest of the system as UTF-8.
namespace billable::plist_detail {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Eight bytes at a time: texts are copied by the million when a file is read or written.
inline bool isAscii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) & 0x80) return false;
    }
    return true;
}
bool isValidUtf8(std::string_view text);

// Decodes the code point starting at `text[pos]` and advances `pos`; an invalid sequence
// (overlong, surrogate, beyond U+10FFFF, truncated) yields U+FFFD and skips one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

// Number of UTF-16 code units `utf8` takes (invalid sequences counted as U+FFFD).
std::size_t utf16Length(std::string_view utf8);
// Writes `utf8` as big-endian UTF-16 to `out` (utf16Length(utf8) * 2 bytes).
void writeUtf16BigEndian(std::string_view utf8, char* out);

// Appends the big-endian UTF-16 text at `units` (count code units) to `out` as UTF-8. An unpaired
// surrogate, which UTF-8 cannot hold, becomes U+FFFD; returns how many there were.
std::size_t appendUtf16BigEndianAsUtf8(const unsigned char* units, std::size_t count,
                                       std::string& out);

// Appends code point `cp` to `out` as UTF-8.
void appendUtf8(char32_t cp, std::string& out);

// `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitisedUtf8(std::string_view text);

}  // namespace billable::plist_detail
