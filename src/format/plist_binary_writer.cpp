#include "format/plist_binary_writer.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>

#include "format/plist_unicode.h"

namespace billable::plist_detail {

namespace {

constexpr std::uint64_t kSmallUidLimit = 1u << 24;
constexpr unsigned kPlaceholderWidth = 4;  // references until finish() narrows them

// Bytes needed to hold `v` as an unsigned big-endian number: 1, 2, 4 or 8.
unsigned widthFor(std::uint64_t v) {
    if (v < (1ull << 8)) return 1;
    if (v < (1ull << 16)) return 2;
    if (v < (1ull << 32)) return 4;
    return 8;
}

// Smallest width 1..8 (any, not only powers of two) for references and offsets.
unsigned tightWidthFor(std::uint64_t v) {
    unsigned width = 1;
    while (width < 8 && v >= (1ull << (8 * width))) ++width;
    return width;
}

std::uint64_t loadBigEndian(const char* in, unsigned width) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(in[i]);
    return v;
}

// Length of the marker and count of the object at `p`, and its count.
std::size_t headerOf(const char* p, std::uint64_t& count) {
    const unsigned nibble = static_cast<unsigned char>(p[0]) & 0x0F;
    if (nibble != 0x0F) {
        count = nibble;
        return 1;
    }
    const unsigned width = 1u << (static_cast<unsigned char>(p[1]) & 0x0F);
    count = loadBigEndian(p + 2, width);
    return 2 + width;
}

// Rewrites `count` four-byte native references at `refs` as big-endian `Width`-byte references
// at data + write; returns the new write position.
template <unsigned Width>
std::size_t narrowRefsTo(const char* refs, std::uint64_t count, char* data, std::size_t write) {
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint32_t r;
        std::memcpy(&r, refs + k * kPlaceholderWidth, sizeof r);
        if constexpr (std::endian::native == std::endian::little) {
            // In memory, the low bytes of `big` are the Width low bytes of r, most significant
            // first.
            const std::uint32_t big = __builtin_bswap32(r) >> (8 * (4 - Width));
            std::memcpy(data + write, &big, Width);
        } else {
            putBigEndian(data + write, r, Width);
        }
        write += Width;
    }
    return write;
}

std::size_t narrowRefs(const char* refs, std::uint64_t count, unsigned width, char* data,
                       std::size_t write) {
    switch (width) {
        case 1:
            return narrowRefsTo<1>(refs, count, data, write);
        case 2:
            return narrowRefsTo<2>(refs, count, data, write);
        case 3:
            return narrowRefsTo<3>(refs, count, data, write);
        default:
            return narrowRefsTo<4>(refs, count, data, write);
    }
}

}  // namespace

// Without it a load of 200,000 sessions takes 1.07 times as long, a save of them 1.09 times.
void adviseHugePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHugePage) return;
    // Before the memory is first touched: a large archive then costs a few hundred page faults
    // instead of tens of thousands.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

BinaryPlistBuilder::BinaryPlistBuilder() : textSlots_(1024, 0) {
    put("bplist00");
}

BinaryPlistBuilder::BinaryPlistBuilder(const BinaryPlistBuilder& other)
    : used_(other.used_),
      refWidth_(other.refWidth_),
      placeholders_(other.placeholders_),
      containersWritten_(other.containersWritten_),
      widenAt_(other.widenAt_),
      offsets_(other.offsets_),
      textSlots_(other.textSlots_),
      textCount_(other.textCount_),
      smallUids_(other.smallUids_),
      largeUids_(other.largeUids_),
      rewrites_(other.rewrites_) {
    // A finish adds an array of up to every object and the table of their offsets.
    const std::size_t finishing = offsets_.size() * (kPlaceholderWidth + sizeof(std::uint32_t));
    // No huge-page hint for this copy: with one, a clock press took 1.08 times as long.
    out_.reserve(used_ + finishing + (std::size_t{1} << 20));
    out_.append(other.out_.data(), used_);
}

// The output grows in steps of kStep within its capacity, so only bytes about to be written are
// ever touched; capacity itself grows rarely (by doubling, or once from the size hint).
void BinaryPlistBuilder::grow(std::size_t needed) {
    checkSize(needed);
    constexpr std::size_t kStep = std::size_t{1} << 20;
    if (needed > out_.capacity()) reserveBuffer(std::max(needed + kStep, 2 * out_.capacity()));
    out_.resize(std::min(needed + kStep, out_.capacity()));
}

void BinaryPlistBuilder::reserve(std::size_t bytes, std::size_t objects) {
    if (bytes > out_.capacity()) reserveBuffer(bytes);
    if (objects > offsets_.capacity()) {
        offsets_.reserve(objects);
        adviseHugePages(offsets_.data(), offsets_.capacity() * sizeof(std::uint32_t));
    }
}

void BinaryPlistBuilder::reserveBuffer(std::size_t bytes) {
    std::string bigger;
    bigger.reserve(bytes);
    adviseHugePages(bigger.data(), bigger.capacity());
    bigger.append(out_.data(), used_);
    out_.swap(bigger);
}

void BinaryPlistBuilder::widen() {
    if (offsets_.size() >= std::numeric_limits<Ref>::max()) {
        throw ArchiveError("the property list has too many objects to write");
    }
    // A width chosen up front widens the moment the next object could no longer be named.
    if (!placeholders_ && refWidth_ < 4 && offsets_.size() >= (std::size_t{1} << (8 * refWidth_))) {
        rewriteReferences(refWidth_ + 1);
    }
    widenAt_ = !placeholders_ && refWidth_ < 4 ? std::size_t{1} << (8 * refWidth_)
                                               : std::numeric_limits<Ref>::max();
}

// Object offsets are four bytes wide: the output may not grow beyond 4 GB.
void BinaryPlistBuilder::checkSize(std::size_t needed) const {
    // The margin covers the step by which the buffer grows past what is needed.
    if (needed > std::numeric_limits<std::uint32_t>::max() - (std::size_t{4} << 20)) {
        throw ArchiveError("the property list is too large to write (over 4 GB)");
    }
}

std::string_view BinaryPlistBuilder::textPayload(Ref ref, bool& utf16) const {
    const char* p = out_.data() + offsets_[ref];
    utf16 = (static_cast<unsigned char>(p[0]) >> 4) == 0x6;
    std::uint64_t count = 0;
    const std::size_t header = headerOf(p, count);
    return {p + header, static_cast<std::size_t>(utf16 ? 2 * count : count)};
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::addText(std::string_view utf8) {
    const Ref ref = begin();
    if (isAscii(utf8)) {
        putMarkerAndCount(0x5, utf8.size());
        put(utf8);
        return ref;
    }
    const std::size_t units = utf16Length(utf8);
    putMarkerAndCount(0x6, units);
    writeUtf16BigEndian(utf8, room(2 * units));
    return ref;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::newString(std::string_view utf8) {
    return addText(utf8);
}

bool BinaryPlistBuilder::holdsText(Ref ref, std::string_view utf8) {
    bool utf16 = false;
    const std::string_view payload = textPayload(ref, utf16);
    if (!utf16) return payload == utf8;  // non-ASCII bytes never match an ASCII payload
    if (isAscii(utf8)) return false;
    const std::size_t units = utf16Length(utf8);
    if (payload.size() != 2 * units) return false;
    scratch_.resize(2 * units);
    writeUtf16BigEndian(utf8, scratch_.data());
    return payload == scratch_;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::string(std::string_view utf8) {
    const std::size_t hash = std::hash<std::string_view>{}(utf8);
    const auto tag = static_cast<std::uint32_t>(hash >> 32) ^ static_cast<std::uint32_t>(hash);
    std::size_t mask = textSlots_.size() - 1;
    std::size_t slot = hash & mask;
    while (const std::uint64_t entry = textSlots_[slot]) {
        const auto ref = static_cast<Ref>(static_cast<std::uint32_t>(entry) - 1);
        if (static_cast<std::uint32_t>(entry >> 32) == tag && holdsText(ref, utf8)) return ref;
        slot = (slot + 1) & mask;
    }
    const Ref ref = addText(utf8);
    textSlots_[slot] = (std::uint64_t{tag} << 32) | (std::uint64_t{ref} + 1);
    if (++textCount_ * 2 <= textSlots_.size()) return ref;

    // Grow: the slots keep only a tag, so each text is hashed again from its UTF-8 form.
    std::vector<std::uint64_t> old(textSlots_.size() * 2, 0);
    old.swap(textSlots_);
    mask = textSlots_.size() - 1;
    std::string utf8Copy;
    for (const std::uint64_t entry : old) {
        if (!entry) continue;
        bool utf16 = false;
        const std::string_view payload =
            textPayload(static_cast<Ref>(static_cast<std::uint32_t>(entry) - 1), utf16);
        std::string_view text = payload;
        if (utf16) {
            utf8Copy.clear();
            appendUtf16BigEndianAsUtf8(reinterpret_cast<const unsigned char*>(payload.data()),
                                       payload.size() / 2, utf8Copy);
            text = utf8Copy;
        }
        std::size_t s = std::hash<std::string_view>{}(text)&mask;
        while (textSlots_[s]) s = (s + 1) & mask;
        textSlots_[s] = entry;
    }
    return ref;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::integer(PlistInteger value) {
    const Ref ref = begin();
    if (value.beyondInt64) {
        putByte(0x14);
        putUnsigned(0, 8);
        putUnsigned(value.asUnsigned(), 8);
    } else if (value.value < 0) {
        putByte(0x13);
        putUnsigned(value.asUnsigned(), 8);
    } else {
        const unsigned width = widthFor(value.asUnsigned());
        putByte(0x10 | static_cast<unsigned>(std::countr_zero(width)));
        putUnsigned(value.asUnsigned(), width);
    }
    return ref;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::boolean(bool value) {
    const Ref ref = begin();
    putByte(value ? 0x09 : 0x08);
    return ref;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::data(std::string_view bytes) {
    const Ref ref = begin();
    putMarkerAndCount(0x4, bytes.size());
    put(bytes);
    return ref;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::uid(std::uint64_t value) {
    const auto write = [&] { return newUid(value); };
    if (value < kSmallUidLimit) {
        if (value >= smallUids_.size()) {
            smallUids_.resize(std::max<std::size_t>(value + 1, smallUids_.size() * 2), 0);
        }
        Ref& cached = smallUids_[value];
        if (!cached) cached = write() + 1;
        return cached - 1;
    }
    const auto [it, inserted] = largeUids_.try_emplace(value, 0);
    if (inserted) it->second = write();
    return it->second;
}

bool BinaryPlistBuilder::useReferenceWidth(unsigned width) {
    if (containersWritten_ || width < 1 || width > 4) return false;
    refWidth_ = width;
    placeholders_ = false;
    widen();
    return true;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::array(std::span<const Ref> items) {
    const Ref ref = begin();
    putMarkerAndCount(0xA, items.size());
    putRefs(items);
    return ref;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::dictionary(std::span<const Ref> keys,
                                                       std::span<const Ref> values) {
    const Ref ref = begin();
    putMarkerAndCount(0xD, keys.size());
    putRefs(keys);
    putRefs(values.first(keys.size()));
    return ref;
}

// Every object moves by what the references before it gained or lost. Narrowing works in place
// (the write position never passes the read position); widening builds a new buffer. Objects
// without references move in runs, one copy per run.
void BinaryPlistBuilder::rewriteReferences(unsigned width) {
    ++rewrites_;
    const unsigned from = placeholders_ ? kPlaceholderWidth : refWidth_;
    const bool inPlace = width <= from;
    std::string wider;
    if (!inPlace) wider.resize(used_ + (used_ / from + 1) * (width - from));
    const char* in = out_.data();
    char* out = inPlace ? out_.data() : wider.data();
    std::size_t write = 8;
    std::size_t runStart = 8;  // first byte of the run of plain objects not yet moved
    const auto moveRun = [&](std::size_t runEnd) {
        std::memmove(out + write, in + runStart, runEnd - runStart);
        write += runEnd - runStart;
    };
    if (!inPlace) std::memcpy(out, in, 8);
    for (std::size_t i = 0; i < offsets_.size(); ++i) {
        const std::size_t start = offsets_[i];
        const unsigned type = static_cast<unsigned char>(in[start]) >> 4;
        if (type != 0xA && type != 0xD) {
            offsets_[i] = static_cast<std::uint32_t>(write + (start - runStart));
            continue;
        }
        moveRun(start);
        offsets_[i] = static_cast<std::uint32_t>(write);
        std::uint64_t entries = 0;
        const std::size_t header = headerOf(in + start, entries);
        std::memmove(out + write, in + start, header);
        write += header;
        const std::uint64_t refCount = type == 0xD ? 2 * entries : entries;
        const char* refs = in + start + header;
        if (placeholders_) {
            write = narrowRefs(refs, refCount, width, out, write);
        } else {
            for (std::uint64_t k = 0; k < refCount; ++k, write += width) {
                putBigEndian(out + write, loadBigEndian(refs + k * from, from), width);
            }
        }
        runStart = start + header + refCount * from;
    }
    moveRun(used_);
    if (!inPlace) out_.swap(wider);
    used_ = write;
    out_.resize(std::max(out_.size(), used_));
    refWidth_ = width;
    placeholders_ = false;
    widenAt_ = refWidth_ < 4 ? std::size_t{1} << (8 * refWidth_) : std::numeric_limits<Ref>::max();
}

std::string BinaryPlistBuilder::finish(Ref top) {
    const std::size_t count = offsets_.size();
    if (count == 0 || top >= count) throw ArchiveError("a property list needs a root object");
    // Placeholders become the tightest width; a width chosen up front has kept up as objects came.
    if (placeholders_) rewriteReferences(tightWidthFor(count - 1));
    const unsigned refSize = refWidth_;

    const unsigned offsetSize = std::max(tightWidthFor(offsets_.back()), 1u);
    char* table = room(count * offsetSize + 32);
    const std::size_t tableStart = static_cast<std::size_t>(table - out_.data());
    narrowRefs(reinterpret_cast<const char*>(offsets_.data()), count, offsetSize, out_.data(),
               tableStart);
    table += count * offsetSize;
    std::memset(table, 0, 6);  // unused bytes and the sort version
    table[6] = static_cast<char>(offsetSize);
    table[7] = static_cast<char>(refSize);
    putBigEndian(table + 8, count, 8);
    putBigEndian(table + 16, top, 8);
    putBigEndian(table + 24, used_ - count * offsetSize - 32, 8);
    offsets_ = {};
    out_.resize(used_);
    return std::move(out_);
}

}  // namespace billable::plist_detail
