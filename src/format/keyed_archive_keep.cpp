/*
 * Copies the values of a record's unknown keys out of a binary property list into PlistValue
 * trees, turning each archive UID into an index in a table of kept objects. keep() reads the
 * field's value, then drains a stack of UIDs met along the way, reading each referenced object
 * into the slot reserved for it. indexOf() gives out those slots, and valueAt() converts one
 * object, recursing only into arrays and dictionaries. Every object read is charged against the
 * caller's budget.
 */
#include "format/keyed_archive_keep.h"

#include <algorithm>
#include <string>

namespace billable::plist_detail {

namespace {

// As deep as the property-list readers allow a file to nest.
constexpr int kMaxDepth = 512;

[[noreturn]] void fail(const std::string& what) {
    throw ArchiveError(what);
}

}  // namespace

ArchivedValueKeeper::ArchivedValueKeeper(const BinaryPlistReader& reader,
                                         const BinaryObject& objects,
                                         std::function<void(std::uint64_t)> charge)
    : reader_(reader), objects_(objects), charge_(std::move(charge)) {}

PlistValue ArchivedValueKeeper::keep(std::uint64_t ref) {
    // Only the per-call state is reset; indexOfUid_ and kept_ persist, so an object kept for an
    // earlier field is reused rather than read again.
    path_.clear();
    pending_.clear();
    PlistValue value = valueAt(ref, 0);
    // The objects referred to are read one after another, not one inside another: a chain of
    // references as long as the archive takes no more stack than a single object.
    while (!pending_.empty()) {
        const auto [uid, index] = pending_.back();
        pending_.pop_back();
        // Reading this entry may queue further UIDs, so the loop ends only once every UID met has
        // been read.
        PlistValue entry = valueAt(reader_.childRef(objects_, uid), 0);
        // The value is built in a local and stored by index because reading it can append to
        // entries and move the vector.
        kept_->entries[static_cast<std::size_t>(index)] = std::move(entry);
    }
    return value;
}

std::uint64_t ArchivedValueKeeper::indexOf(std::uint64_t uid) {
    // A new UID gets the table's current size as its index: with three entries, it gets 3 and an
    // empty placeholder. A repeated UID returns its old index and is not queued again.
    const auto [it, added] = indexOfUid_.try_emplace(uid, kept_->entries.size());
    if (added) {
        kept_->entries.emplace_back();
        pending_.emplace_back(uid, it->second);
    }
    return it->second;
}

PlistValue ArchivedValueKeeper::valueAt(std::uint64_t ref, int depth) {
    if (depth > kMaxDepth)
        fail("the value nests deeper than " + std::to_string(kMaxDepth) + " levels");
    const BinaryObject o = reader_.object(ref);
    // A flat charge per object read; data, texts and children add their own charges below.
    charge_(48);
    switch (o.kind) {
        case ObjectKind::Null:
            fail("the value holds a property-list null, which has no place in a keyed archive");
        case ObjectKind::Set:
            fail("the value holds a property-list set, which has no place in a keyed archive");
        case ObjectKind::Boolean:
            return PlistValue::boolean(o.boolean);
        case ObjectKind::Integer:
            return PlistValue::integer(reader_.integer(o));
        case ObjectKind::Real:
            return PlistValue::real(reader_.real(o));
        case ObjectKind::Date:
            return PlistValue::date(reader_.real(o));
        case ObjectKind::Data:
            charge_(o.count);
            return PlistValue::data(std::string(reader_.data(o)));
        case ObjectKind::AsciiString:
        case ObjectKind::Utf16String:
            // A UTF-16 unit can take three UTF-8 bytes, so ten units are charged 30.
            charge_(3 * o.count);  // as UTF-8
            return PlistValue::string(reader_.string(o));
        case ObjectKind::Uid: {
            const std::uint64_t uid = reader_.uid(o);
            // UID 0 stays 0 and is neither checked against the object count nor added to the
            // table.
            if (uid == 0) return PlistValue::uid(0);
            if (uid >= objects_.count) {
                fail("the value refers to object " + std::to_string(uid) +
                     ", but the archive holds only " + std::to_string(objects_.count) + " objects");
            }
            return PlistValue::uid(indexOf(uid));
        }
        case ObjectKind::Array:
        case ObjectKind::Dictionary:
            break;
    }
    // path_ holds only the containers still open, so siblings sharing a container pass; only one
    // reached again inside itself fails.
    if (std::find(path_.begin(), path_.end(), o.ref) != path_.end())
        fail("the value is a container that holds itself");
    path_.push_back(o.ref);
    // Charged before reserving, so a huge count exhausts the budget before any allocation.
    charge_(16 * o.count);
    PlistValue result;
    if (o.kind == ObjectKind::Dictionary) {
        PlistValue::Dictionary entries;
        entries.reserve(static_cast<std::size_t>(o.count));
        for (std::uint64_t i = 0; i < o.count; ++i) {
            const BinaryObject key = reader_.object(reader_.childRef(o, i));
            if (!key.isString()) {
                fail("the value has a dictionary key that is " + std::string(describe(key.kind)) +
                     ", not a text");
            }
            charge_(3 * key.count);
            entries.emplace_back(reader_.string(key),
                                 valueAt(reader_.dictionaryValueRef(o, i), depth + 1));
        }
        result = PlistValue::dictionary(std::move(entries));
    } else {
        PlistValue::Array items;
        items.reserve(static_cast<std::size_t>(o.count));
        for (std::uint64_t i = 0; i < o.count; ++i)
            items.push_back(valueAt(reader_.childRef(o, i), depth + 1));
        result = PlistValue::array(std::move(items));
    }
    path_.pop_back();
    return result;
}

}  // namespace billable::plist_detail
