#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/plist.h"

// Writes a binary property list (bplist00) object by object, straight into the output buffer.
// References inside arrays and dictionaries are first written four bytes wide; finish() narrows
// them in place to the width the object count needs and appends the offset table and trailer.
// So the memory a save touches stays close to the size of the file it writes.
namespace billable::plist_detail {

// Stores the `width` (1 to 8) low bytes of `v`, most significant first.
inline void putBigEndian(char* out, std::uint64_t v, unsigned width) {
    if constexpr (std::endian::native == std::endian::little) {
        // Each case copies a constant number of bytes, which the compiler turns into plain stores.
        const std::uint64_t big = __builtin_bswap64(v << (8 * (8 - width)));
        switch (width) {
            case 1:
                out[0] = static_cast<char>(v);
                return;
            case 2:
                std::memcpy(out, &big, 2);
                return;
            case 3:
                std::memcpy(out, &big, 3);
                return;
            case 4:
                std::memcpy(out, &big, 4);
                return;
            case 8:
                std::memcpy(out, &big, 8);
                return;
            default:
                std::memcpy(out, &big, width);
                return;
        }
    } else {
        for (unsigned i = 0; i < width; ++i)
            out[i] = static_cast<char>((v >> (8 * (width - 1 - i))) & 0xFF);
    }
}

// Asks the system to back a large buffer with huge pages (a hint; ignored where unsupported).
void adviseHugePages(void* data, std::size_t bytes);

class BinaryPlistBuilder {
public:
    using Ref = std::uint32_t;

    BinaryPlistBuilder();
    // The objects written so far, with room for what a finish adds after them.
    BinaryPlistBuilder(const BinaryPlistBuilder& other);
    BinaryPlistBuilder& operator=(const BinaryPlistBuilder&) = delete;

    // A text, shared with any equal text added through string().
    Ref string(std::string_view utf8);
    // A text of its own, not looked up (the caller shares what it wants to share).
    Ref newString(std::string_view utf8);
    // Whether text object `ref` holds `utf8`.
    bool holdsText(Ref ref, std::string_view utf8);

    Ref integer(PlistInteger value);
    Ref real(double value) { return putEightBytes(0x23, std::bit_cast<std::uint64_t>(value)); }
    Ref date(Date value) { return putEightBytes(0x33, std::bit_cast<std::uint64_t>(value)); }
    Ref boolean(bool value);
    Ref data(std::string_view bytes);
    Ref uid(std::uint64_t value);  // equal values share one object
    // An object of its own.
    Ref newUid(std::uint64_t value) {
        const Ref ref = begin();
        const unsigned width = value < (1u << 8)      ? 1
                               : value < (1u << 16)   ? 2
                               : value < (1ull << 32) ? 4
                                                      : 8;
        char* p = room(1 + width);
        p[0] = static_cast<char>(0x80 | (width - 1));
        putBigEndian(p + 1, value, width);
        return ref;
    }
    Ref array(std::span<const Ref> items);
    Ref dictionary(std::span<const Ref> keys, std::span<const Ref> values);

    std::size_t objectCount() const { return offsets_.size(); }
    std::size_t byteCount() const { return used_; }
    // The bytes written so far, as they will stand in the finished list unless they are rewritten:
    // empty while references are placeholders, which finish() narrows. Valid until the next call.
    std::string_view bytesSoFar() const {
        return placeholders_ ? std::string_view() : std::string_view(out_.data(), used_);
    }
    // How often the bytes written so far were rewritten since this builder began (references
    // widened): bytes taken from bytesSoFar() before a rewrite are no longer the list's.
    std::uint64_t rewrites() const { return rewrites_; }
    // Sizes the buffers for about `bytes` of output and `objects` objects in all.
    void reserve(std::size_t bytes, std::size_t objects);
    // Writes references `width` bytes wide from the start (before any array or dictionary), so
    // that finish() has nothing to rewrite; should more objects come than that width can name,
    // everything written so far is widened once. Without it, references are narrowed to the
    // tightest width at the end.
    bool useReferenceWidth(unsigned width);

    // The whole property list with `top` as its root object. The builder is spent afterwards.
    std::string finish(Ref top);

private:
    // Starts a new object at the end of the output and returns its reference.
    Ref begin() {
        if (offsets_.size() >= widenAt_) widen();
        offsets_.push_back(static_cast<std::uint32_t>(used_));
        return static_cast<Ref>(offsets_.size() - 1);
    }
    // Makes room for one more object: widens references chosen up front, refuses an output
    // beyond what four-byte offsets can name.
    void widen();
    // `n` bytes to write at the end of the output.
    char* room(std::size_t n) {
        if (used_ + n > out_.size()) grow(used_ + n);
        char* p = out_.data() + used_;
        used_ += n;
        return p;
    }
    void grow(std::size_t needed);
    void checkSize(std::size_t needed) const;
    void reserveBuffer(std::size_t bytes);
    void put(std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    }
    void putByte(unsigned byte) { *room(1) = static_cast<char>(byte); }
    void putMarkerAndCount(unsigned type, std::uint64_t count) {
        if (count < 15) {
            putByte((type << 4) | static_cast<unsigned>(count));
            return;
        }
        const unsigned width = count < (1u << 8)      ? 1
                               : count < (1u << 16)   ? 2
                               : count < (1ull << 32) ? 4
                                                      : 8;
        char* p = room(2 + width);
        p[0] = static_cast<char>((type << 4) | 0x0F);
        p[1] = static_cast<char>(0x10 | std::countr_zero(width));
        putBigEndian(p + 2, count, width);
    }
    void putUnsigned(std::uint64_t value, unsigned width) {
        putBigEndian(room(width), value, width);
    }
    // A one-byte marker and eight bytes (a real or a date).
    Ref putEightBytes(unsigned marker, std::uint64_t bits) {
        const Ref ref = begin();
        char* p = room(9);
        p[0] = static_cast<char>(marker);
        putBigEndian(p + 1, bits, 8);
        return ref;
    }
    Ref addText(std::string_view utf8);
    // The payload bytes and character count of text object `ref`, and whether it is UTF-16.
    std::string_view textPayload(Ref ref, bool& utf16) const;
    template <unsigned Width>
    static void putRefsAs(char* p, std::span<const Ref> refs) {
        for (const Ref r : refs) {
            putBigEndian(p, r, Width);
            p += Width;
        }
    }
    // Three-byte references, each stored as four bytes whose last one the next reference (or
    // the next object) overwrites: one store each instead of two. The caller leaves a byte of
    // room past the end.
    static void putRefsAs3(char* p, std::span<const Ref> refs) {
        if constexpr (std::endian::native == std::endian::little) {
            for (const Ref r : refs) {
                const std::uint32_t big = __builtin_bswap32(r << 8);
                std::memcpy(p, &big, 4);
                p += 3;
            }
        } else {
            putRefsAs<3>(p, refs);
        }
    }
    void putRefs(std::span<const Ref> refs) {
        containersWritten_ = true;
        if (refs.empty()) return;
        if (placeholders_) {
            std::memcpy(room(refs.size_bytes()), refs.data(), refs.size_bytes());
            return;
        }
        char* p = room(refs.size() * refWidth_ + 1);
        --used_;  // the spare byte at the end, for putRefsAs3
        switch (refWidth_) {
            case 1:
                putRefsAs<1>(p, refs);
                break;
            case 2:
                putRefsAs<2>(p, refs);
                break;
            case 3:
                putRefsAs3(p, refs);
                break;
            default:
                putRefsAs<4>(p, refs);
                break;
        }
    }
    // Rewrites every reference from the width written to `width` (in place when narrower).
    void rewriteReferences(unsigned width);

    std::string out_;  // the first used_ bytes are written; the rest up to size() is room
    std::size_t used_ = 0;
    unsigned refWidth_ = 4;     // width of the references written so far
    bool placeholders_ = true;  // references are native four-byte numbers until finish()
    bool containersWritten_ = false;
    // begin() calls widen() once this many objects exist.
    std::size_t widenAt_ = std::numeric_limits<Ref>::max();
    std::vector<std::uint32_t> offsets_;    // where each object starts in out_
    std::vector<std::uint64_t> textSlots_;  // open addressing: hash tag << 32 | (ref + 1)
    std::size_t textCount_ = 0;
    std::vector<Ref> smallUids_;  // uid value -> ref + 1, for small values
    std::unordered_map<std::uint64_t, Ref> largeUids_;
    std::string scratch_;
    std::uint64_t rewrites_ = 0;
};

}  // namespace billable::plist_detail
