#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "format/plist_binary_reader.h"
#include "format/unknown_keys.h"

// Reading values the unarchiver does not interpret (the values of a record's unknown keys) into a
// table of kept objects, to be written back as they were.
namespace billable::plist_detail {

class ArchivedValueKeeper {
public:
    // `charge(bytes)` counts what is kept against the unarchiver's budget (and throws when it runs
    // out), so that objects referred to many times cannot make a small file fill the memory.
    ArchivedValueKeeper(const BinaryPlistReader& reader, const BinaryObject& objects,
                        std::function<void(std::uint64_t)> charge);

    // The value whose object is `ref` (a record's field value), with every archived object it
    // refers to, directly or through others, added to the table (once, however often referred
    // to). Throws ArchiveError for what cannot be kept: a reference to no object, a property-list
    // null or set (which no archiver writes), a dictionary key that is not a text, a container
    // that holds itself or nests too deeply.
    PlistValue keep(std::uint64_t ref);

    std::shared_ptr<const KeptObjects> objects() const { return kept_; }

private:
    PlistValue valueAt(std::uint64_t ref, int depth);
    std::uint64_t indexOf(std::uint64_t uid);

    const BinaryPlistReader& reader_;
    BinaryObject objects_;
    std::function<void(std::uint64_t)> charge_;
    std::shared_ptr<KeptObjects> kept_ = std::make_shared<KeptObjects>();
    std::unordered_map<std::uint64_t, std::uint64_t> indexOfUid_;   // archive entry -> kept entry
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pending_;  // entries still to read
    std::vector<std::uint64_t> path_;  // the containers being read, to notice one inside itself
};

}  // namespace billable::plist_detail
