#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace billable {

// The kinds of record; each kind's records fill one data file, in this order of the files.
enum class RecordClass : std::size_t { Client, Project, Session, Invoice, Profile };

// Counts the changes to each kind of record: a field set, or a list of them changed. Whoever
// saves remembers the count it wrote and compares: a kind whose count has not moved since has
// nothing new to write.
class ChangeMarks {
public:
    void touch(RecordClass kind) { ++counts_[static_cast<std::size_t>(kind)]; }
    std::uint64_t count(RecordClass kind) const { return counts_[static_cast<std::size_t>(kind)]; }

private:
    std::array<std::uint64_t, 5> counts_{};
};

}  // namespace billable
