/*
 * Decodes binary property lists (bplist00) lazily and turns them into a PlistValue tree. The
 * constructor checks the header and the 32-byte trailer once. After that, `object` finds any
 * reference through the offset table, classifies its marker and checks that its payload ends
 * before the offset table. The payload readers (string, integer, real, data, uid) take a
 * BinaryObject that `object` returned and read within those checked bounds. `childRef`,
 * `findInDictionary` and `expect` walk containers by reference. TreeBuilder follows the object
 * graph from the top object and enforces a depth limit, cycle marks and an expansion budget.
 */
#include "format/plist_binary_reader.h"

#include <bit>
#include <cstring>
#include <vector>

#include "format/plist_unicode.h"

namespace billable::plist_detail {

namespace {

// The header is the eight bytes "bplist00". The trailer is the final 32 bytes; its bytes 6 to 31
// hold the two widths, the object count, the top object and the table offset.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;
// The root is built at depth 0 and depth 512 is still allowed, so a value at depth 513 fails.
constexpr int kMaxDepth = 512;

[[noreturn]] void fail(const std::string& what) {
    throw ArchiveError(what);
}

std::string objectName(std::uint64_t ref) {
    return "object " + std::to_string(ref);
}

}  // namespace

// Both text encodings share one word, so messages do not distinguish ASCII from UTF-16 texts.
std::string_view describe(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Null:
            return "a null";
        case ObjectKind::Boolean:
            return "a boolean";
        case ObjectKind::Integer:
            return "an integer";
        case ObjectKind::Real:
            return "a real number";
        case ObjectKind::Date:
            return "a date";
        case ObjectKind::Data:
            return "a block of data";
        case ObjectKind::AsciiString:
        case ObjectKind::Utf16String:
            return "a text";
        case ObjectKind::Uid:
            return "an object reference";
        case ObjectKind::Array:
            return "a list";
        case ObjectKind::Set:
            return "a set";
        case ObjectKind::Dictionary:
            return "a dictionary";
    }
    return "an unknown object";
}

BinaryPlistReader::BinaryPlistReader(std::string_view bytes)
    : bytes_(bytes), data_(reinterpret_cast<const unsigned char*>(bytes.data())) {
    if (bytes.size() < kHeaderSize || bytes.substr(0, 8) != "bplist00") {
        fail("the file is not a binary property list (it lacks the \"bplist00\" header)");
    }
    // The smallest accepted file is the header, at least one object byte and the trailer: 41
    // bytes.
    if (bytes.size() < kHeaderSize + 1 + kTrailerSize) {
        fail("the binary property list is truncated (" + std::to_string(bytes.size()) +
             " bytes, too short to hold a trailer)");
    }
    const std::size_t trailer = bytes.size() - kTrailerSize;
    // Byte 6 of the trailer gives the width of offset-table entries and byte 7 the width of object
    // references. The 8-byte fields at 8, 16 and 24 follow.
    offsetSize_ = data_[trailer + 6];
    refSize_ = data_[trailer + 7];
    objectCount_ = readUnsigned(trailer + 8, 8);
    topObject_ = readUnsigned(trailer + 16, 8);
    const std::uint64_t tableOffset = readUnsigned(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) {
        fail("the binary property list's trailer is damaged (offset size " +
             std::to_string(offsetSize_) + ", reference size " + std::to_string(refSize_) +
             "); the file may be truncated");
    }
    if (objectCount_ == 0) fail("the binary property list holds no objects");
    if (topObject_ >= objectCount_) {
        fail("the binary property list's top object " + std::to_string(topObject_) +
             " is out of range (" + std::to_string(objectCount_) + " objects)");
    }
    // The table must start past the header, which leaves room for at least one object, and must
    // end before the trailer.
    if (tableOffset <= kHeaderSize || tableOffset > trailer) {
        fail("the binary property list's offset table lies outside the file (truncated?)");
    }
    // The table must hold one entry per object. For example, a table at 100 with the trailer at
    // 120 and 2-byte offsets holds at most 10 objects.
    if (objectCount_ > (trailer - tableOffset) / offsetSize_) {
        fail("the binary property list claims " + std::to_string(objectCount_) +
             " objects, more than its offset table holds (truncated?)");
    }
    // References of `refSize_` bytes can name objects 0 to 2^(8·refSize_)−1. With 1-byte
    // references at most 256 objects pass, and 257 fail. `objectCount_` is nonzero here, so the
    // subtraction cannot wrap.
    if (refSize_ < 8 && objectCount_ - 1 > (std::uint64_t{1} << (8 * refSize_)) - 1) {
        fail("the binary property list's references are too narrow for its object count");
    }
    // From here on, `offsetTable_` also marks the end of the object area, and every payload check
    // uses it as the limit.
    offsetTable_ = static_cast<std::size_t>(tableOffset);
}

// A low nibble below 15 is the length itself. A nibble of 15 means an integer object follows with
// the real length, and `pos` is advanced past it.
std::uint64_t BinaryPlistReader::readCount(unsigned nibble, std::size_t& pos,
                                           std::uint64_t ref) const {
    if (nibble != 0x0F) return nibble;
    if (pos >= offsetTable_) fail(objectName(ref) + " is truncated");
    const unsigned char marker = data_[pos];
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) {
        fail(objectName(ref) + " has a malformed length");
    }
    // The following integer's width is 2^n bytes for n from 0 to 3; marker 0x12, for example,
    // gives a 4-byte count.
    const unsigned width = 1u << (marker & 0x0F);
    if (pos + 1 + width > offsetTable_) fail(objectName(ref) + " is truncated");
    const std::uint64_t count = readUnsigned(pos + 1, width);
    pos += 1 + width;
    return count;
}

// Division avoids overflowing count × unit. For example, a payload at 100 with the table at 110
// leaves 10 bytes, and a UTF-16 text of 6 units fails because 10 / 2 = 5 is less than 6.
void BinaryPlistReader::checkPayload(const BinaryObject& object, std::uint64_t unit) const {
    const std::uint64_t room = offsetTable_ - object.payload;
    if (object.payload > offsetTable_ || object.count > room / unit) {
        fail(objectName(object.ref) + " (" + std::string(describe(object.kind)) + " of " +
             std::to_string(object.count) + " elements) runs past the end of the object area");
    }
}

BinaryObject BinaryPlistReader::object(std::uint64_t ref) const {
    if (ref >= objectCount_) {
        fail("object reference " + std::to_string(ref) + " is out of range (" +
             std::to_string(objectCount_) + " objects)");
    }
    // Since `ref` is below `objectCount_` and the constructor checked that the table holds that
    // many entries, this read stays inside the table.
    const std::uint64_t offset =
        readUnsigned(offsetTable_ + static_cast<std::size_t>(ref) * offsetSize_, offsetSize_);
    if (offset < kHeaderSize || offset >= offsetTable_) {
        fail(objectName(ref) + " lies outside the object area");
    }
    BinaryObject o;
    o.ref = ref;
    std::size_t pos = static_cast<std::size_t>(offset);
    // The high nibble of the marker gives the kind, and the low nibble gives a width or a short
    // length. The offset was checked to lie before the table, so the marker byte is in range.
    const unsigned char marker = data_[pos++];
    const unsigned nibble = marker & 0x0F;
    switch (marker >> 4) {
        case 0x0:
            if (marker == 0x00) {
                o.kind = ObjectKind::Null;
            } else if (marker == 0x08 || marker == 0x09) {
                o.kind = ObjectKind::Boolean;
                o.boolean = marker == 0x09;
            } else {
                fail(objectName(ref) + " has an unknown type marker");
            }
            // Null and booleans are complete in the marker and carry no payload.
            o.payload = pos;
            return o;
        case 0x1:
            if (nibble > 4) fail(objectName(ref) + " is an integer of unsupported width");
            o.kind = ObjectKind::Integer;
            // Nibbles 0 to 4 give widths of 1, 2, 4, 8 and 16 bytes.
            o.count = 1u << nibble;
            break;
        case 0x2:
            if (nibble != 2 && nibble != 3)
                fail(objectName(ref) + " is a real of unsupported width");
            o.kind = ObjectKind::Real;
            o.count = 1u << nibble;
            break;
        case 0x3:
            if (marker != 0x33) fail(objectName(ref) + " is a malformed date");
            o.kind = ObjectKind::Date;
            o.count = 8;
            break;
        case 0x4:
            o.kind = ObjectKind::Data;
            break;
        case 0x5:
            o.kind = ObjectKind::AsciiString;
            break;
        case 0x6:
            o.kind = ObjectKind::Utf16String;
            break;
        case 0x8:
            if (nibble > 7) fail(objectName(ref) + " is an object reference of unsupported width");
            o.kind = ObjectKind::Uid;
            // A reference takes nibble + 1 bytes, from 1 to 8.
            o.count = nibble + 1u;
            break;
        case 0xA:
            o.kind = ObjectKind::Array;
            break;
        case 0xC:
            o.kind = ObjectKind::Set;
            break;
        case 0xD:
            o.kind = ObjectKind::Dictionary;
            break;
        default:
            fail(objectName(ref) + " has an unknown type marker");
    }
    // For fixed-width kinds, `count` is a byte width, so the check uses a unit of one byte.
    switch (o.kind) {
        case ObjectKind::Integer:
        case ObjectKind::Real:
        case ObjectKind::Date:
        case ObjectKind::Uid:
            o.payload = pos;
            checkPayload(o, 1);
            return o;
        default:
            break;
    }
    // For the remaining kinds, `count` is a number of elements, and the payload begins after any
    // extended length.
    o.count = readCount(nibble, pos, ref);
    o.payload = pos;
    switch (o.kind) {
        case ObjectKind::Data:
        case ObjectKind::AsciiString:
            checkPayload(o, 1);
            break;
        case ObjectKind::Utf16String:
            checkPayload(o, 2);
            break;
        case ObjectKind::Array:
        case ObjectKind::Set:
            checkPayload(o, refSize_);
            break;
        case ObjectKind::Dictionary:
            // A dictionary stores `count` key references followed by `count` value references, so
            // each entry takes two references.
            checkPayload(o, 2ull * refSize_);
            break;
        default:
            break;
    }
    return o;
}

// Reads the `i`-th reference in the container's payload, so callers keep `i` below the count; in a
// dictionary this picks the `i`-th key.
std::uint64_t BinaryPlistReader::childRef(const BinaryObject& container, std::uint64_t i) const {
    const std::uint64_t ref =
        readUnsigned(container.payload + static_cast<std::size_t>(i) * refSize_, refSize_);
    if (ref >= objectCount_) {
        fail(objectName(container.ref) + " refers to object " + std::to_string(ref) +
             ", which is out of range (" + std::to_string(objectCount_) + " objects)");
    }
    return ref;
}

bool BinaryPlistReader::isAsciiText(std::string_view text) {
    return isAscii(text);
}

std::string BinaryPlistReader::string(const BinaryObject& o) const {
    if (o.kind == ObjectKind::AsciiString) {
        const std::string_view view = asciiView(o);
        return std::string(view);
    }
    if (o.kind != ObjectKind::Utf16String) {
        fail(objectName(o.ref) + " is " + std::string(describe(o.kind)) + ", not a text");
    }
    std::string out;
    // Adds this text's replacement count to a total that builds up across all string calls on the
    // reader.
    replacedCharacters_ +=
        appendUtf16BigEndianAsUtf8(data_ + o.payload, static_cast<std::size_t>(o.count), out);
    return out;
}

std::string_view BinaryPlistReader::asciiView(const BinaryObject& o) const {
    // Returns an empty view for any kind other than an ASCII text.
    if (o.kind != ObjectKind::AsciiString) return {};
    const std::string_view view = bytes_.substr(o.payload, static_cast<std::size_t>(o.count));
    if (!isAscii(view)) fail(objectName(o.ref) + " is an ASCII text holding non-ASCII bytes");
    return view;
}

bool BinaryPlistReader::stringEquals(const BinaryObject& o, std::string_view text) const {
    if (o.kind == ObjectKind::AsciiString) {
        // Lengths are compared first, so a key of the wrong length is rejected without checking
        // its bytes.
        return o.count == text.size() && asciiView(o) == text;
    }
    // A UTF-16 text is decoded in full, which also adds to the replacement count.
    if (o.kind == ObjectKind::Utf16String) return string(o) == text;
    return false;
}

std::string_view BinaryPlistReader::data(const BinaryObject& o) const {
    // Makes no kind check and relies on the bounds that `object` checked for `o`.
    return bytes_.substr(o.payload, static_cast<std::size_t>(o.count));
}

PlistInteger BinaryPlistReader::integer(const BinaryObject& o) const {
    const std::size_t pos = o.payload;
    switch (o.count) {
        case 1:
        case 2:
        case 4:
            // Widths of 1, 2 and 4 bytes are read as unsigned, so a single byte 0xFF gives 255.
            return {static_cast<std::int64_t>(readUnsigned(pos, static_cast<unsigned>(o.count)))};
        case 8:
            // Eight bytes are taken as two's complement, so all ones gives −1.
            return {static_cast<std::int64_t>(readUnsigned(pos, 8))};
        default:
            break;
    }
    // Sixteen bytes: a 128-bit two's-complement value, accepted when it fits 64 bits.
    const std::uint64_t high = readUnsigned(pos, 8);
    const std::uint64_t low = readUnsigned(pos + 8, 8);
    // High zero allows values up to 2^64−1. A low half of 2^63 sets `beyondInt64`, and the bits
    // are kept in `value`.
    if (high == 0) return {static_cast<std::int64_t>(low), low > INT64_MAX};
    // A high half of all ones with the low half's top bit set is a negative number that fits in 64
    // bits; all ones in both halves gives −1.
    if (high == ~std::uint64_t{0} && low > INT64_MAX) return {static_cast<std::int64_t>(low)};
    fail(objectName(o.ref) + " is an integer too large to read");
}

double BinaryPlistReader::real(const BinaryObject& o) const {
    // A 4-byte real is read as a float and widened to double.
    if (o.count == 4) {
        return static_cast<double>(
            std::bit_cast<float>(static_cast<std::uint32_t>(readUnsigned(o.payload, 4))));
    }
    return std::bit_cast<double>(readUnsigned(o.payload, 8));
}

std::uint64_t BinaryPlistReader::uid(const BinaryObject& o) const {
    return readUnsigned(o.payload, static_cast<unsigned>(o.count));
}

// Scans keys linearly and returns the first match. Keys that are not texts simply fail to match,
// and `valueRef` is written only on a match.
bool BinaryPlistReader::findInDictionary(const BinaryObject& dict, std::string_view key,
                                         std::uint64_t& valueRef) const {
    for (std::uint64_t i = 0; i < dict.count; ++i) {
        if (stringEquals(object(childRef(dict, i)), key)) {
            valueRef = dictionaryValueRef(dict, i);
            return true;
        }
    }
    return false;
}

BinaryObject BinaryPlistReader::expect(std::uint64_t ref, ObjectKind kind,
                                       std::string_view what) const {
    BinaryObject o = object(ref);
    // A request for a text also accepts UTF-16, so callers asking for an ASCII string take either
    // encoding.
    const bool matches =
        o.kind == kind || (kind == ObjectKind::AsciiString && o.kind == ObjectKind::Utf16String);
    if (!matches) {
        fail(std::string(what) + " is " + std::string(describe(o.kind)) + ", not " +
             std::string(describe(kind)));
    }
    return o;
}

namespace {

// Builds the tree depth first. Each object on the current path is marked, so a container that
// contains itself is a cycle; every node and text byte materialised counts against a budget, so
// objects shared many times cannot blow a small file up into an enormous tree.
class TreeBuilder {
public:
    // One flag per object marks the current path. The budget is 16 units per input byte plus 2^20,
    // so a 1000-byte file gets 1,064,576 units.
    explicit TreeBuilder(const BinaryPlistReader& reader)
        : reader_(reader),
          onPath_(static_cast<std::size_t>(reader.objectCount()), false),
          budget_(16 * reader.size() + (1u << 20)) {}

    PlistValue build(std::uint64_t ref, int depth) {
        if (depth > kMaxDepth)
            fail("the property list nests deeper than " + std::to_string(kMaxDepth) + " levels");
        const BinaryObject o = reader_.object(ref);
        // Each node costs 32 units; data and texts also pay one unit per byte or UTF-16 unit.
        charge(32);
        switch (o.kind) {
            case ObjectKind::Null:
                fail(objectName(ref) + " is a null, which has no value here");
            case ObjectKind::Boolean:
                return PlistValue::boolean(o.boolean);
            case ObjectKind::Integer:
                return PlistValue::integer(reader_.integer(o));
            case ObjectKind::Real:
                return PlistValue::real(reader_.real(o));
            case ObjectKind::Date:
                return PlistValue::date(reader_.real(o));
            case ObjectKind::Data:
                charge(o.count);
                return PlistValue::data(std::string(reader_.data(o)));
            case ObjectKind::AsciiString:
            case ObjectKind::Utf16String:
                charge(o.count);
                return PlistValue::string(reader_.string(o));
            case ObjectKind::Uid:
                return PlistValue::uid(reader_.uid(o));
            case ObjectKind::Array:
            case ObjectKind::Set:
            case ObjectKind::Dictionary:
                return container(o, depth);
        }
        fail(objectName(ref) + " has an unknown type");
    }

private:
    PlistValue container(const BinaryObject& o, int depth) {
        const auto index = static_cast<std::size_t>(o.ref);
        // Finding a container already on the current path means it contains itself.
        if (onPath_[index]) fail("the property list contains a cycle through " + objectName(o.ref));
        onPath_[index] = true;
        // Charges 16 units per element before any child is built, so an oversized container fails
        // before it recurses.
        charge(o.count * 16);
        PlistValue result;
        if (o.kind == ObjectKind::Dictionary) {
            PlistValue::Dictionary entries;
            entries.reserve(static_cast<std::size_t>(o.count));
            for (std::uint64_t i = 0; i < o.count; ++i) {
                const BinaryObject key = reader_.object(reader_.childRef(o, i));
                // Dictionary keys must be texts, in either encoding, and are charged by length but
                // not as nodes.
                if (!key.isString()) {
                    fail(objectName(o.ref) + " has a key that is " +
                         std::string(describe(key.kind)) + ", not a text");
                }
                charge(key.count);
                entries.emplace_back(reader_.string(key),
                                     build(reader_.dictionaryValueRef(o, i), depth + 1));
            }
            result = PlistValue::dictionary(std::move(entries));
        } else {
            PlistValue::Array items;
            items.reserve(static_cast<std::size_t>(o.count));
            for (std::uint64_t i = 0; i < o.count; ++i)
                items.push_back(build(reader_.childRef(o, i), depth + 1));
            result = PlistValue::array(std::move(items));
        }
        // The mark is cleared on the way out, so an object shared by siblings is allowed and is
        // paid for through the budget each time it is built.
        onPath_[index] = false;
        return result;
    }

    // Fails instead of letting the budget wrap below zero.
    void charge(std::uint64_t amount) {
        if (amount > budget_)
            fail(
                "the property list expands to far more than its own size (shared objects repeated "
                "too often)");
        budget_ -= amount;
    }

    const BinaryPlistReader& reader_;
    std::vector<bool> onPath_;
    std::uint64_t budget_;
};

}  // namespace

PlistValue buildTree(const BinaryPlistReader& reader) {
    // Starts from the trailer's top object at depth 0, with a fresh budget and fresh path marks on
    // each call.
    return TreeBuilder(reader).build(reader.topObject(), 0);
}

}  // namespace billable::plist_detail
