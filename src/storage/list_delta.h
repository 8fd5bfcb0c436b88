#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "storage/data_files.h"

namespace billable {

// How a list went from one state to the next, in the few records that changed: the new list is
// the old one's first `prefix` records, then `middle` records, then the old one's last `suffix`
// records; after that each record of `replaced` stands at its index. A clock press is one
// replaced record, an added row one middle record, a deleted row nothing but the prefix and
// suffix around it.
struct ListDeltaShape {
    std::uint64_t oldSize = 0;
    std::uint64_t newSize = 0;
    std::uint64_t prefix = 0;
    std::uint64_t suffix = 0;
    std::uint64_t middle = 0;
    std::vector<std::uint64_t> replaced;  // indices in the new list
    bool operator==(const ListDeltaShape&) const = default;
};

// A list change as bytes of our own (the journal's entries): the shape, then a keyed archive of
// the middle records followed by the replaced ones.
struct ListDelta {
    ListDeltaShape shape;
    std::string records;  // the archive
};

std::string encodeListDelta(const ListDelta& change);
// Nothing for bytes that are not a list change.
std::optional<ListDelta> decodeListDelta(std::string_view bytes);

// The change from `before` (the records the file and journal hold, by identity) to `now`, where
// the records whose serials are in `touched` may have had fields set. Nothing when it would take
// more than `largest` records: such a change is cheaper written whole.
template <class R>
std::optional<ListDelta> makeListDelta(const std::vector<const R*>& before,
                                       const std::vector<std::shared_ptr<R>>& now,
                                       const std::vector<std::uint64_t>& touched,
                                       std::string_view rootKey, std::size_t largest) {
    ListDelta change;
    ListDeltaShape& shape = change.shape;
    shape.oldSize = before.size();
    shape.newSize = now.size();
    const std::size_t common = std::min(before.size(), now.size());
    std::size_t prefix = 0;
    while (prefix < common && before[prefix] == now[prefix].get()) ++prefix;
    std::size_t suffix = 0;
    while (suffix < common - prefix &&
           before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix].get())
        ++suffix;
    shape.prefix = prefix;
    shape.suffix = suffix;
    shape.middle = now.size() - prefix - suffix;
    if (shape.middle > largest) return std::nullopt;
    std::vector<std::shared_ptr<R>> records(now.begin() + static_cast<std::ptrdiff_t>(prefix),
                                            now.end() - static_cast<std::ptrdiff_t>(suffix));
    if (!touched.empty()) {
        const std::unordered_set<std::uint64_t> serials(touched.begin(), touched.end());
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (i == prefix) i = now.size() - suffix;
            if (i >= now.size()) break;
            if (!now[i] || !serials.contains(now[i]->serial())) continue;
            if (shape.middle + shape.replaced.size() >= largest) return std::nullopt;
            shape.replaced.push_back(i);
            records.push_back(now[i]);
        }
    }
    change.records = encodeRecordList(rootKey, records);
    return change;
}

// `list` with `change` applied, its records read with `ctx`; nothing when the change does not fit
// the list (another size) or its records cannot be read.
template <class R>
std::optional<std::vector<std::shared_ptr<R>>> applyListDelta(
    const std::vector<std::shared_ptr<R>>& list, const ListDelta& change, std::string_view rootKey,
    const RecordContextPtr& ctx) {
    const ListDeltaShape& shape = change.shape;
    if (shape.oldSize != list.size() || shape.prefix + shape.suffix > shape.oldSize ||
        shape.prefix + shape.middle + shape.suffix != shape.newSize)
        return std::nullopt;
    std::vector<std::shared_ptr<R>> records;
    try {
        records = decodeRecordList<R>(change.records, rootKey, ctx);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (records.size() != shape.middle + shape.replaced.size()) return std::nullopt;
    std::vector<std::shared_ptr<R>> out;
    out.reserve(shape.newSize);
    out.insert(out.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(shape.prefix));
    out.insert(out.end(), records.begin(),
               records.begin() + static_cast<std::ptrdiff_t>(shape.middle));
    out.insert(out.end(), list.end() - static_cast<std::ptrdiff_t>(shape.suffix), list.end());
    for (std::size_t k = 0; k < shape.replaced.size(); ++k) {
        if (shape.replaced[k] >= out.size()) return std::nullopt;
        out[shape.replaced[k]] = records[shape.middle + k];
    }
    return out;
}

}  // namespace billable
