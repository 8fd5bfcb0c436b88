/*
 * Holds property-list values as a tagged variant, parses property-list bytes and writes value
 * trees back out as binary property lists. Each PlistValue keeps a `type_` tag beside its storage;
 * Data shares the std::string alternative with String and Date shares the double with Real, so
 * only the tag tells those pairs apart. Each accessor checks the tag and throws ArchiveError
 * worded through `describe`. `parsePropertyList` picks the binary reader or the XML parser from
 * the leading bytes. `writeBinaryPropertyList` walks the tree depth first, registers every value
 * with a BinaryPlistBuilder, then finishes with the root's reference.
 */
#include "format/plist.h"

#include "format/plist_binary_reader.h"
#include "format/plist_binary_writer.h"

namespace billable {

namespace {

// Builds the message from both type words; asking a list for an integer reports "expected an
// integer but found a list".
[[noreturn]] void wrongType(PlistValue::Type actual, PlistValue::Type wanted) {
    throw ArchiveError("expected " + std::string(describe(wanted)) + " but found " +
                       std::string(describe(actual)));
}

}  // namespace

std::string_view describe(PlistValue::Type type) {
    switch (type) {
        case PlistValue::Type::String:
            return "a text";
        case PlistValue::Type::Integer:
            return "an integer";
        case PlistValue::Type::Real:
            return "a real number";
        case PlistValue::Type::Boolean:
            return "a boolean";
        case PlistValue::Type::Date:
            return "a date";
        case PlistValue::Type::Data:
            return "a block of data";
        case PlistValue::Type::Uid:
            return "an object reference";
        case PlistValue::Type::Array:
            return "a list";
        case PlistValue::Type::Dictionary:
            return "a dictionary";
    }
    // Reached only when `type` holds a value outside the listed enumerators.
    return "an unknown value";
}

const std::string& PlistValue::asString() const {
    // Data is accepted because its bytes live in the same std::string alternative; the error still
    // names String as the wanted type.
    if (type_ != Type::String && type_ != Type::Data) wrongType(type_, Type::String);
    return std::get<std::string>(storage_);
}

PlistInteger PlistValue::asInteger() const {
    if (type_ != Type::Integer) wrongType(type_, Type::Integer);
    return std::get<PlistInteger>(storage_);
}

double PlistValue::asReal() const {
    // A Date keeps its seconds in the double alternative, so it can also be read as a real.
    if (type_ != Type::Real && type_ != Type::Date) wrongType(type_, Type::Real);
    return std::get<double>(storage_);
}

bool PlistValue::asBoolean() const {
    if (type_ != Type::Boolean) wrongType(type_, Type::Boolean);
    return std::get<bool>(storage_);
}

Date PlistValue::asDate() const {
    if (type_ != Type::Date) wrongType(type_, Type::Date);
    return std::get<double>(storage_);
}

std::uint64_t PlistValue::asUid() const {
    if (type_ != Type::Uid) wrongType(type_, Type::Uid);
    return std::get<PlistUid>(storage_).value;
}

const PlistValue::Array& PlistValue::asArray() const {
    if (type_ != Type::Array) wrongType(type_, Type::Array);
    return std::get<Array>(storage_);
}

PlistValue::Array& PlistValue::asArray() {
    if (type_ != Type::Array) wrongType(type_, Type::Array);
    return std::get<Array>(storage_);
}

const PlistValue::Dictionary& PlistValue::asDictionary() const {
    if (type_ != Type::Dictionary) wrongType(type_, Type::Dictionary);
    return std::get<Dictionary>(storage_);
}

PlistValue::Dictionary& PlistValue::asDictionary() {
    if (type_ != Type::Dictionary) wrongType(type_, Type::Dictionary);
    return std::get<Dictionary>(storage_);
}

// Scans entries in order and returns the first match. The pointer aims into this value's vector,
// so appending to the dictionary can invalidate it.
const PlistValue* PlistValue::find(std::string_view key) const {
    if (type_ != Type::Dictionary) return nullptr;
    for (const auto& [k, v] : std::get<Dictionary>(storage_)) {
        if (k == key) return &v;
    }
    return nullptr;
}

// Throws through asDictionary when this is not a dictionary. An existing key keeps its position; a
// new key goes to the end.
void PlistValue::set(std::string_view key, PlistValue value) {
    Dictionary& entries = asDictionary();
    for (auto& [k, v] : entries) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::string(key), std::move(value));
}

bool PlistValue::operator==(const PlistValue& other) const {
    // The tag is compared as well as the storage, so a text "a" and a data block "a" differ even
    // though both store the same std::string.
    return type_ == other.type_ && storage_ == other.storage_;
}

bool looksLikeBinaryPropertyList(std::string_view bytes) {
    // On inputs shorter than six bytes, substr yields a shorter view, so the result is false.
    return bytes.substr(0, 6) == "bplist";
}

bool looksLikeXml(std::string_view bytes) {
    // Skips a UTF-8 byte-order mark so the test below sees the first real character.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // UTF-16 texts start with a byte-order mark or a zero byte next to "<".
    if (bytes.size() >= 2 &&
        (bytes[0] == '\0' || bytes[1] == '\0' || static_cast<unsigned char>(bytes[0]) >= 0xFE)) {
        return true;
    }
    // An input that is empty or all white space has no '<' and is rejected.
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '<';
}

PlistValue parseBinaryPropertyList(std::string_view bytes) {
    const plist_detail::BinaryPlistReader reader(bytes);
    return plist_detail::buildTree(reader);
}

PlistValue parsePropertyList(std::string_view bytes) {
    // Tested first so an empty file gets its own message instead of the generic "not a property
    // list".
    if (bytes.empty()) throw ArchiveError("the file is empty");
    if (looksLikeBinaryPropertyList(bytes)) return parseBinaryPropertyList(bytes);
    if (!looksLikeXml(bytes))
        throw ArchiveError("the file is not a property list (neither binary nor XML)");
    return parseXmlPropertyList(bytes);
}

namespace {

// Flattens children before their container, so every child reference already exists when the array
// or dictionary is registered. Dictionary keys are registered as strings in entry order, and
// `keys[i]` pairs with `values[i]`.
plist_detail::BinaryPlistBuilder::Ref flatten(plist_detail::BinaryPlistBuilder& builder,
                                              const PlistValue& value) {
    using Ref = plist_detail::BinaryPlistBuilder::Ref;
    switch (value.type()) {
        case PlistValue::Type::String:
            return builder.string(value.asString());
        case PlistValue::Type::Integer:
            return builder.integer(value.asInteger());
        case PlistValue::Type::Real:
            return builder.real(value.asReal());
        case PlistValue::Type::Boolean:
            return builder.boolean(value.asBoolean());
        case PlistValue::Type::Date:
            return builder.date(value.asDate());
        case PlistValue::Type::Data:
            // The bytes of Data come through asString, which accepts the Data tag.
            return builder.data(value.asString());
        case PlistValue::Type::Uid:
            return builder.uid(value.asUid());
        case PlistValue::Type::Array: {
            std::vector<Ref> items;
            items.reserve(value.asArray().size());
            for (const PlistValue& item : value.asArray()) items.push_back(flatten(builder, item));
            return builder.array(items);
        }
        case PlistValue::Type::Dictionary: {
            std::vector<Ref> keys;
            std::vector<Ref> values;
            for (const auto& [k, v] : value.asDictionary()) {
                keys.push_back(builder.string(k));
                values.push_back(flatten(builder, v));
            }
            return builder.dictionary(keys, values);
        }
    }
    // Reached only for a tag outside the enumerators.
    throw ArchiveError("cannot write a value of unknown type");
}

}  // namespace

std::string writeBinaryPropertyList(const PlistValue& root) {
    plist_detail::BinaryPlistBuilder builder;
    // The root is flattened first so that `finish` can record its reference as the top object.
    const auto top = flatten(builder, root);
    return builder.finish(top);
}

}  // namespace billable
