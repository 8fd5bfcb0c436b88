#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "format/plist.h"

// Random access to the objects of a binary property list (bplist00) without building a tree:
// the offset table gives each object's position, and every object is checked (its marker, its
// length, its references) when it is read. Anything malformed throws ArchiveError.
namespace billable::plist_detail {

enum class ObjectKind : std::uint8_t {
    Null,
    Boolean,
    Integer,
    Real,
    Date,
    Data,
    AsciiString,
    Utf16String,
    Uid,
    Array,
    Set,
    Dictionary
};

// What a kind is called in messages ("a text", "a date", ...).
std::string_view describe(ObjectKind kind);

struct BinaryObject {
    ObjectKind kind = ObjectKind::Null;
    std::uint64_t ref = 0;
    // Strings: characters or UTF-16 units; data: bytes; arrays and sets: elements; dictionaries:
    // entries; numbers, dates and UIDs: payload bytes.
    std::uint64_t count = 0;
    std::size_t payload = 0;  // offset of the first byte after the marker and the count
    bool boolean = false;

    bool isString() const {
        return kind == ObjectKind::AsciiString || kind == ObjectKind::Utf16String;
    }
};

class BinaryPlistReader {
public:
    // Checks the header, the trailer and the offset table's bounds. `bytes` must outlive the
    // reader.
    explicit BinaryPlistReader(std::string_view bytes);

    std::uint64_t objectCount() const { return objectCount_; }
    std::uint64_t topObject() const { return topObject_; }
    std::size_t size() const { return bytes_.size(); }

    BinaryObject object(std::uint64_t ref) const;

    // Element `i` of an array or set; key `i` of a dictionary (values follow at count + i).
    std::uint64_t childRef(const BinaryObject& container, std::uint64_t i) const;
    std::uint64_t dictionaryValueRef(const BinaryObject& dict, std::uint64_t i) const {
        return childRef(dict, dict.count + i);
    }

    // A string object as UTF-8 (UTF-16 converted; an unpaired surrogate, which UTF-8 cannot
    // hold, read as U+FFFD and counted in replacedCharacters()).
    std::string string(const BinaryObject& object) const;
    std::size_t replacedCharacters() const { return replacedCharacters_; }
    // An ASCII string object without copying; empty view for any other object.
    std::string_view asciiView(const BinaryObject& object) const;
    bool stringEquals(const BinaryObject& object, std::string_view text) const;
    std::string_view data(const BinaryObject& object) const;
    PlistInteger integer(const BinaryObject& object) const;
    double real(const BinaryObject& object) const;  // a real or a date
    std::uint64_t uid(const BinaryObject& object) const;

    // The value of `key` in a dictionary whose keys are strings; no value when absent.
    bool findInDictionary(const BinaryObject& dict, std::string_view key,
                          std::uint64_t& valueRef) const;

    // Object `ref` must be of `kind`, else ArchiveError("<what> is <a kind>, not <expected>").
    BinaryObject expect(std::uint64_t ref, ObjectKind kind, std::string_view what) const;

    // Fast paths for the unarchiver's inner loop. Each answers only the plain case and returns
    // false for anything else, fault or not; the general functions above then decide, and name
    // any fault.
    bool offsetAt(std::uint64_t ref, std::size_t& offset) const {
        if (ref >= objectCount_) return false;
        const std::uint64_t o =
            readUnsigned(offsetTable_ + static_cast<std::size_t>(ref) * offsetSize_, offsetSize_);
        if (o < 8 || o >= offsetTable_) return false;
        offset = static_cast<std::size_t>(o);
        return true;
    }
    bool childAt(const BinaryObject& container, std::uint64_t i, std::uint64_t& ref) const {
        ref = readUnsigned(container.payload + static_cast<std::size_t>(i) * refSize_, refSize_);
        return ref < objectCount_;
    }
    bool uidAt(std::uint64_t ref, std::uint64_t& uid) const {
        std::size_t at = 0;
        if (!offsetAt(ref, at)) return false;
        const unsigned marker = data_[at];
        const unsigned width = (marker & 0x0F) + 1;
        if ((marker >> 4) != 0x8 || width > 8 || at + 1 + width > offsetTable_) return false;
        uid = readUnsigned(at + 1, width);
        return true;
    }
    // A dictionary object: its entry count and where its references start.
    bool dictionaryAt(std::uint64_t ref, BinaryObject& dict) const {
        std::size_t at = 0;
        if (!offsetAt(ref, at)) return false;
        const unsigned marker = data_[at++];
        if ((marker >> 4) != 0xD) return false;
        std::uint64_t count = marker & 0x0F;
        if (count == 0x0F && !longCount(at, count)) return false;
        if (count > (offsetTable_ - at) / (2 * std::size_t{refSize_})) return false;
        dict.kind = ObjectKind::Dictionary;
        dict.ref = ref;
        dict.count = count;
        dict.payload = at;
        return true;
    }
    // The raw bytes of `count` references of a container from its element `first` on; the
    // container was checked to hold them.
    std::string_view referenceBytes(const BinaryObject& container, std::uint64_t first,
                                    std::uint64_t count) const {
        return bytes_.substr(container.payload + static_cast<std::size_t>(first) * refSize_,
                             static_cast<std::size_t>(count) * refSize_);
    }
    // An ASCII string object, checked to hold only ASCII.
    bool asciiAt(std::uint64_t ref, std::string_view& text) const {
        std::size_t at = 0;
        return offsetAt(ref, at) && asciiTextAt(at, text);
    }
    // The same for the object at `at`.
    bool asciiTextAt(std::size_t at, std::string_view& text) const {
        const unsigned marker = data_[at++];
        if ((marker >> 4) != 0x5) return false;
        std::uint64_t count = marker & 0x0F;
        if (count == 0x0F && !longCount(at, count)) return false;
        if (count > offsetTable_ - at) return false;
        text = bytes_.substr(at, static_cast<std::size_t>(count));
        return asciiBytes(at, text.size());
    }
    // Follows a plain UID object (the usual value of a keyed archive's field) to the entry of
    // `objects` it names: `uid` 0 is the null reference, any other gives where its entry starts.
    // False for anything else, fault or not.
    bool entryOfUid(std::uint64_t ref, const BinaryObject& objects, std::uint64_t& uid,
                    std::size_t& entry) const {
        std::size_t at = 0;
        if (!offsetAt(ref, at)) return false;
        const unsigned marker = data_[at];
        const unsigned width = (marker & 0x07) + 1;
        if ((marker & 0xF8) != 0x80 || at + 1 + width > offsetTable_) return false;
        uid = readUnsigned(at + 1, width);
        if (uid >= objects.count) return false;
        std::uint64_t entryRef = 0;
        return uid == 0 || (childAt(objects, uid, entryRef) && offsetAt(entryRef, entry));
    }
    unsigned markerAt(std::size_t offset) const { return data_[offset]; }
    // An eight-byte real or date object at `offset`.
    bool doubleAtOffset(std::size_t at, double& value) const {
        const unsigned marker = data_[at];
        if ((marker != 0x23 && marker != 0x33) || at + 9 > offsetTable_) return false;
        const std::uint64_t bits = readUnsigned(at + 1, 8);
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // A dictionary of two entries at `offset`: its key and value references.
    bool pairAtOffset(std::size_t at, std::uint64_t keys[2], std::uint64_t values[2]) const {
        if (data_[at] != 0xD2 || at + 1 + 4 * std::size_t{refSize_} > offsetTable_) return false;
        for (unsigned i = 0; i < 2; ++i) {
            keys[i] = readUnsigned(at + 1 + i * refSize_, refSize_);
            values[i] = readUnsigned(at + 1 + (2 + i) * refSize_, refSize_);
        }
        return true;
    }

private:
    mutable std::size_t replacedCharacters_ = 0;
    static bool isAsciiText(std::string_view text);

    // The count that follows a marker whose count nibble is 0xF, at `at` (moved past it).
    bool longCount(std::size_t& at, std::uint64_t& count) const {
        if (at >= offsetTable_ || (data_[at] & 0xF0) != 0x10 || (data_[at] & 0x0F) > 3)
            return false;
        const unsigned width = 1u << (data_[at] & 0x0F);
        if (at + 1 + width > offsetTable_) return false;
        count = readUnsigned(at + 1, width);
        at += 1 + width;
        return true;
    }
    // Whether the `count` bytes at `at` (inside the object area) are ASCII. Short texts are read
    // as whole eight-byte words, which stay inside the file: the trailer follows every object.
    bool asciiBytes(std::size_t at, std::size_t count) const {
        constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
        std::uint64_t word = 0;
        if (count < 8) {
            std::memcpy(&word, data_ + at, 8);
            // The bytes past the text are masked off; which ones they are depends on byte order.
            const std::uint64_t ones = (std::uint64_t{1} << (8 * count)) - 1;
            const std::uint64_t keep = std::endian::native == std::endian::little
                                           ? ones
                                           : ~(~std::uint64_t{0} >> (8 * count));
            return (word & keep & kHighBits) == 0;
        }
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i + 8 <= count; i += 8) {
            std::memcpy(&word, data_ + at + i, 8);
            seen |= word;
        }
        std::memcpy(&word, data_ + at + count - 8, 8);
        return ((seen | word) & kHighBits) == 0;
    }

    // A big-endian number of `width` bytes (1 to 8) at `pos`, which the caller has bounds-checked.
    // Every position read lies at least eight bytes before the end of the file (the trailer
    // follows everything else), so one eight-byte load serves every width.
    std::uint64_t readUnsigned(std::size_t pos, unsigned width) const {
        std::uint64_t v;
        std::memcpy(&v, data_ + pos, sizeof v);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v >> (64 - 8 * width);
    }
    std::uint64_t readCount(unsigned nibble, std::size_t& pos, std::uint64_t ref) const;
    void checkPayload(const BinaryObject& object, std::uint64_t unit) const;

    std::string_view bytes_;
    const unsigned char* data_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t topObject_ = 0;
    std::size_t offsetTable_ = 0;
};

// The value tree of a binary property list, with a depth limit, cycle detection and a cap on
// the expansion that shared objects can cause.
PlistValue buildTree(const BinaryPlistReader& reader);

}  // namespace billable::plist_detail
