/*
 * Converts between UTF-8 and the big-endian UTF-16 that property lists store, with nextCodePoint
 * as the one UTF-8 decoder every function here goes through. Each loop handles ASCII bytes inline
 * and hands every other byte to nextCodePoint, so a bad sequence is treated the same way
 * everywhere: it becomes U+FFFD and consumes one byte. utf16Length and writeUtf16BigEndian count
 * units by the same rule, one for ASCII or anything below U+10000 and two above, so a buffer sized
 * from the first holds exactly what the second writes.
 */
#include "format/plist_unicode.h"

#include <cstring>

namespace billable::plist_detail {

namespace {

// A byte of the form 10xxxxxx, valid only after a lead byte.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

// The lead byte at text[pos] is read without a bounds check, so the caller must ensure pos <
// text.size().
char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // Lead bytes 0x80 to 0xBF (a stray continuation) and 0xF8 to 0xFF match none of these branches
    // and fall to the else branch.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacementCharacter;
    }
    // A sequence cut off by the end of the text consumes only its lead byte, so the bytes after it
    // are decoded on their own.
    if (pos + length > text.size()) {
        ++pos;
        return kReplacementCharacter;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(pos + i))) {
            ++pos;
            return kReplacementCharacter;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past U+10FFFF
    // (F4 90 80 80 decodes to 0x110000) and UTF-16 surrogate halves.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementCharacter;
    }
    pos += length;
    return cp;
}

bool isValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t cp = nextCodePoint(text, pos);
        // A genuine U+FFFD in the text takes three bytes; a replacement for a bad byte takes one.
        if (cp == kReplacementCharacter && pos - start != 3) return false;
    }
    return true;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            ++pos, ++units;
        } else {
            // Code points from U+10000 need a surrogate pair; a U+FFFD standing for a bad byte
            // counts as one unit.
            units += nextCodePoint(utf8, pos) >= 0x10000 ? 2 : 1;
        }
    }
    return units;
}

void writeUtf16BigEndian(std::string_view utf8, char* out) {
    const auto put = [&out](char32_t unit) {
        *out++ = static_cast<char>((unit >> 8) & 0xFF);
        *out++ = static_cast<char>(unit & 0xFF);
    };
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            put(static_cast<unsigned char>(utf8[pos++]));
            continue;
        }
        const char32_t cp = nextCodePoint(utf8, pos);
        if (cp >= 0x10000) {
            // For example U+1F600: v = 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the
            // low unit is 0xDC00 + 0x200 = 0xDE00.
            const char32_t v = cp - 0x10000;
            put(0xD800 + (v >> 10));
            put(0xDC00 + (v & 0x3FF));
        } else {
            put(cp);
        }
    }
}

// Picks one to four bytes by range: below 0x80, below 0x800, below 0x10000, otherwise four.
void appendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t appendUtf16BigEndianAsUtf8(const unsigned char* units, std::size_t count,
                                       std::string& out) {
    // At most three UTF-8 bytes per UTF-16 unit (a surrogate pair makes four from two units).
    const std::size_t start = out.size();
    // Sized for the worst case up front and trimmed afterwards, so the writes below need neither
    // bounds checks nor reallocation.
    out.resize(start + 3 * count);
    char* p = out.data() + start;
    const auto put = [&p](char32_t cp) {
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    std::size_t unpaired = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t unit = (char32_t{units[2 * i]} << 8) | units[2 * i + 1];
        if (unit < 0xD800 || unit > 0xDFFF) {
            put(unit);
            continue;
        }
        // The following unit, or 0 at the end of the text. A 0 fails the low-surrogate test below.
        const char32_t low =
            i + 1 < count ? (char32_t{units[2 * i + 2]} << 8) | units[2 * i + 3] : 0;
        // A low surrogate standing first, or a high one not followed by a low one, becomes U+FFFD
        // and consumes only its own unit, so the next unit is still decoded normally.
        if (unit > 0xDBFF || low < 0xDC00 || low > 0xDFFF) {
            put(kReplacementCharacter);
            ++unpaired;
            continue;
        }
        // For example D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600. The extra ++i
        // skips the low unit just used.
        put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
    }
    // Drops the unused part of the worst-case room.
    out.resize(static_cast<std::size_t>(p - out.data()));
    return unpaired;
}

// Every byte, ASCII included, goes through nextCodePoint and is encoded again. Valid text comes
// out unchanged, while each bad byte turns into the three bytes of U+FFFD, so the result can be
// longer than the reservation.
std::string sanitisedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) appendUtf8(nextCodePoint(text, pos), out);
    return out;
}

}  // namespace billable::plist_detail
