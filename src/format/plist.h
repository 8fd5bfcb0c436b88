#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/value.h"

// Property lists: a small value tree, read from binary (bplist00) or XML property lists and
// written in either form.
namespace billable {

// A file that is not a readable property list or keyed archive of the expected shape. The
// message says what is wrong in words a person can read.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reference between archived objects (an index into a keyed archive's "$objects").
struct PlistUid {
    std::uint64_t value = 0;
    bool operator==(const PlistUid&) const = default;
};

// An integer of a property list: any value from -2^63 to 2^64-1.
struct PlistInteger {
    std::int64_t value = 0;
    // Set when the value lies above 2^63-1; `value` then holds its bits as an unsigned number.
    bool beyondInt64 = false;
    std::uint64_t asUnsigned() const { return static_cast<std::uint64_t>(value); }
    bool operator==(const PlistInteger&) const = default;
};

class PlistValue {
public:
    // GCC 12's -Wshadow takes the scoped enumerator Date for a shadow of the type Date (see
    // platform/value.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum class Type { String, Integer, Real, Boolean, Date, Data, Uid, Array, Dictionary };
#pragma GCC diagnostic pop
    using Array = std::vector<PlistValue>;
    // Entries keep the order in which they were read or added.
    using Dictionary = std::vector<std::pair<std::string, PlistValue>>;

    PlistValue() : PlistValue(string({})) {}

    static PlistValue string(std::string utf8) {
        return PlistValue(Type::String, std::move(utf8));
    }
    static PlistValue integer(std::int64_t v) {
        return PlistValue(Type::Integer, PlistInteger{v});
    }
    static PlistValue integer(PlistInteger v) {
        return PlistValue(Type::Integer, v);
    }
    static PlistValue real(double v) {
        return PlistValue(Type::Real, v);
    }
    static PlistValue boolean(bool v) {
        return PlistValue(Type::Boolean, v);
    }
    static PlistValue date(Date v) {
        return PlistValue(Type::Date, v);
    }
    static PlistValue data(std::string bytes) {
        return PlistValue(Type::Data, std::move(bytes));
    }
    static PlistValue uid(std::uint64_t v) {
        return PlistValue(Type::Uid, PlistUid{v});
    }
    static PlistValue array(Array items = {}) {
        return PlistValue(Type::Array, std::move(items));
    }
    static PlistValue dictionary(Dictionary entries = {}) {
        return PlistValue(Type::Dictionary, std::move(entries));
    }

    Type type() const {
        return type_;
    }
    bool is(Type t) const {
        return type_ == t;
    }

    // Each accessor requires the matching type (checked with an ArchiveError).
    const std::string& asString() const;  // also the bytes of Data
    PlistInteger asInteger() const;
    double asReal() const;  // also the seconds of a Date
    bool asBoolean() const;
    Date asDate() const;
    std::uint64_t asUid() const;
    const Array& asArray() const;
    Array& asArray();
    const Dictionary& asDictionary() const;
    Dictionary& asDictionary();

    // Dictionary look-up; nullptr when this is not a dictionary or has no such key.
    const PlistValue* find(std::string_view key) const;
    // Dictionary update: replaces the value of `key`, or appends the entry.
    void set(std::string_view key, PlistValue value);

    bool operator==(const PlistValue& other) const;

private:
    using Storage =
        std::variant<std::string, PlistInteger, double, bool, PlistUid, Array, Dictionary>;
    PlistValue(Type type, Storage storage) : type_(type), storage_(std::move(storage)) {}

    Type type_;
    Storage storage_;
};

// A word for the type, used in messages ("a text", "a list", ...).
std::string_view describe(PlistValue::Type type);

// Reads a binary (bplist00) or XML property list, telling them apart by their first bytes.
// Throws ArchiveError for anything malformed; never reads out of bounds, never recurses without
// limit, and refuses inputs that would expand far beyond their own size.
PlistValue parsePropertyList(std::string_view bytes);
PlistValue parseBinaryPropertyList(std::string_view bytes);
PlistValue parseXmlPropertyList(std::string_view bytes);

bool looksLikeBinaryPropertyList(std::string_view bytes);
// Starts (after white space or a byte-order mark) with "<".
bool looksLikeXml(std::string_view bytes);

// Writers. Texts are UTF-8; a byte sequence that is not valid UTF-8 is written as U+FFFD.
std::string writeBinaryPropertyList(const PlistValue& root);
std::string writeXmlPropertyList(const PlistValue& root);

}  // namespace billable
