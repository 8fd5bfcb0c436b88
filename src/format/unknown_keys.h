#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/plist.h"

// What a record read from a keyed archive holds under keys this version does not know (a newer
// version's fields, or the platform archiver's own), kept as the archive held it so that every
// save writes it back after the known keys. Nothing here interprets the values: a text, a number,
// a date, data, a list, a dictionary or an object of any class is kept alike, with its class
// names, its structure and the references among its objects.
namespace billable {

// The archived objects that kept values refer to, in the manner of an archive's "$objects": entry
// 0 stands for the null reference, and every UID in a kept value, or in an entry, names an entry
// of this table. One table serves every record of a file, so an object that several records (or
// several keys) refer to is kept once and written back once, and references that lead round in a
// circle stay a circle. Filled while the file is read; never changed afterwards.
struct KeptObjects {
    std::vector<PlistValue> entries{PlistValue::string("$null")};
};

// The unknown keys of one record, in the order the archive held them, with their values: a value
// held in the record itself (a number, say) as it stood there, a reference to an archived object
// as a UID into `objects`.
class UnknownKeys {
public:
    struct Entry {
        std::string key;
        PlistValue value;
    };

    UnknownKeys(std::vector<Entry> entries, std::shared_ptr<const KeptObjects> objects)
        : entries_(std::move(entries)), objects_(std::move(objects)) {}

    const std::vector<Entry>& entries() const { return entries_; }
    const std::shared_ptr<const KeptObjects>& objects() const { return objects_; }

private:
    std::vector<Entry> entries_;
    std::shared_ptr<const KeptObjects> objects_;
};

// A record's unknown keys: a null pointer for a record that has none (nearly every record), so
// they cost such a record nothing but the pointer. A copy of a record copies them.
class KeptUnknownKeys {
public:
    KeptUnknownKeys() = default;
    explicit KeptUnknownKeys(std::unique_ptr<const UnknownKeys> keys) : keys_(std::move(keys)) {}
    KeptUnknownKeys(const KeptUnknownKeys& other)
        : keys_(other.keys_ ? std::make_unique<const UnknownKeys>(*other.keys_) : nullptr) {}
    KeptUnknownKeys& operator=(const KeptUnknownKeys& other) {
        if (this != &other) *this = KeptUnknownKeys(other);
        return *this;
    }
    KeptUnknownKeys(KeptUnknownKeys&&) noexcept = default;
    KeptUnknownKeys& operator=(KeptUnknownKeys&&) noexcept = default;

    const UnknownKeys* get() const noexcept { return keys_.get(); }
    explicit operator bool() const noexcept { return keys_ != nullptr; }

private:
    std::unique_ptr<const UnknownKeys> keys_;
};

}  // namespace billable
