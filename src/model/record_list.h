#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "model/change_marks.h"

namespace billable {

// An ordered list of records (a table's rows) that marks every change of its membership or order
// in the change marks it is given: adding, removing and replacing all pass through here, so none
// can go unmarked. Adding at the end is marked as such: the records before stay where they were.
// Reading is through the plain vector. A list with no marks (the sessions of the current run, which
// are never saved) marks nothing.
template <class R>
class RecordList {
public:
    using Ptr = std::shared_ptr<R>;
    using Items = std::vector<Ptr>;

    explicit RecordList(ChangeMarks* marks = nullptr) : marks_(marks) {}

    const Items& items() const { return items_; }
    operator const Items&() const { return items_; }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Ptr& operator[](std::size_t i) const { return items_[i]; }
    typename Items::const_iterator begin() const { return items_.begin(); }
    typename Items::const_iterator end() const { return items_.end(); }

    void push_back(Ptr record) {
        items_.push_back(std::move(record));
        if (marks_) marks_->appended(R::kRecordClass);
    }
    // Replaces the whole list (a load, or a list handed to a setter).
    void assign(Items items) {
        items_ = std::move(items);
        changed();
    }
    // Puts `record` at `index` (at most size()); at the end it counts as added there.
    void insert(std::size_t index, Ptr record) {
        const bool atEnd = index >= items_.size();
        items_.insert(atEnd ? items_.end() : items_.begin() + static_cast<std::ptrdiff_t>(index),
                      std::move(record));
        if (!atEnd)
            changed();
        else if (marks_)
            marks_->appended(R::kRecordClass);
    }
    void erase(std::size_t index) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        changed();
    }
    // Removes every entry for which `remove(entry)` holds, keeping the others in order; true when
    // any went.
    template <class Predicate>
    bool eraseIf(Predicate remove) {
        const std::size_t before = items_.size();
        std::erase_if(items_, remove);
        if (items_.size() == before) return false;
        changed();
        return true;
    }

private:
    void changed() {
        if (marks_) marks_->touch(R::kRecordClass);
    }

    Items items_;
    ChangeMarks* marks_;
};

// Removes the entries at `rows` from the highest index down, so every index still to be removed
// stays valid. Rows outside the list are skipped. Returns how many entries went.
template <class R>
std::size_t removeRowsDescending(RecordList<R>& list, const std::set<int>& rows) {
    std::size_t removed = 0;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        if (row < 0 || static_cast<std::size_t>(row) >= list.size()) continue;
        list.erase(static_cast<std::size_t>(row));
        ++removed;
    }
    return removed;
}

}  // namespace billable
