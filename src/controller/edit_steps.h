#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/edit_history.h"
#include "model/change_marks.h"
#include "model/record_list.h"

// The steps the controller records: a change to one record's fields, records added to or removed
// from lists, and a group of steps taken as one.
namespace billable {

// One record's fields changed. The step keeps the record's other state (from before the change
// while it stands, from after it while it is undone) and swaps it in: one copy of the record per
// step, whatever field changed. The record keeps its identity (the same object in every list).
template <class R>
class RecordEdit final : public EditStep {
public:
    // `before` is a copy of `record` from before the change, which has been made since.
    RecordEdit(std::string name, std::shared_ptr<R> record, std::unique_ptr<R> before,
               EditTarget target)
        : name_(std::move(name)),
          record_(std::move(record)),
          other_(std::move(before)),
          target_(std::move(target)) {}

    std::string name() const override { return name_; }
    void apply() override { swapIn(); }
    void revert() override { swapIn(); }
    EditTarget target() const override { return target_; }

private:
    void swapIn() {
        auto current = std::make_unique<R>(*record_);
        *record_ = *other_;
        other_ = std::move(current);
    }

    std::string name_;
    std::shared_ptr<R> record_;
    std::unique_ptr<R> other_;
    EditTarget target_;
};

// Taken before a change to one record's fields: after the change, step() gives its RecordEdit,
// or null when the change left every field as it was.
template <class R>
class RecordEditStart {
public:
    RecordEditStart(std::shared_ptr<R> record, const ChangeMarks& marks)
        : record_(std::move(record)),
          before_(record_ ? std::make_unique<R>(*record_) : nullptr),
          marks_(marks),
          countBefore_(marks.count(R::kRecordClass)) {}

    bool changed() const { return record_ && marks_.count(R::kRecordClass) != countBefore_; }

    std::unique_ptr<EditStep> step(std::string name, EditTarget target) {
        if (!changed() || !before_) return nullptr;
        return std::make_unique<RecordEdit<R>>(std::move(name), record_, std::move(before_),
                                               target);
    }

private:
    std::shared_ptr<R> record_;
    std::unique_ptr<R> before_;
    const ChangeMarks& marks_;
    std::uint64_t countBefore_;
};

// Where records stand in one list: positions in the list that holds all of them, lowest first.
template <class R>
struct ListRows {
    struct Row {
        std::size_t index;
        std::shared_ptr<R> record;
    };
    RecordList<R>* list = nullptr;
    std::vector<Row> rows;
};

// Records added to lists, or removed from them: the step keeps the records themselves and their
// positions, so taking a removal back puts the very same records back where they stood.
template <class R>
class ListChange final : public EditStep {
public:
    enum class Kind { Added, Removed };

    ListChange(std::string name, Kind kind, std::vector<ListRows<R>> lists, EditTarget target)
        : name_(std::move(name)),
          kind_(kind),
          lists_(std::move(lists)),
          target_(std::move(target)) {}

    std::string name() const override { return name_; }
    void apply() override { kind_ == Kind::Added ? putBack() : takeOut(); }
    void revert() override { kind_ == Kind::Added ? takeOut() : putBack(); }
    EditTarget target() const override { return target_; }

private:
    void putBack() {
        for (ListRows<R>& list : lists_)
            for (const auto& row : list.rows)
                list.list->insert(std::min(row.index, list.list->size()), row.record);
    }
    void takeOut() {
        for (ListRows<R>& list : lists_) {
            for (auto it = list.rows.rbegin(); it != list.rows.rend(); ++it) {
                const auto& items = list.list->items();
                std::size_t at = it->index;
                // A list changed meanwhile by what records no step (the current run's list
                // cleared) still gives up the right record.
                if (at >= items.size() || items[at] != it->record) {
                    const auto found = std::find(items.begin(), items.end(), it->record);
                    if (found == items.end()) continue;
                    at = static_cast<std::size_t>(found - items.begin());
                }
                list.list->erase(at);
            }
        }
    }

    std::string name_;
    Kind kind_;
    std::vector<ListRows<R>> lists_;
    EditTarget target_;
};

// The step of a record just added at the end of each of `lists` (a new session ends both the
// current run's list and the stored list).
template <class R, class... Lists>
std::unique_ptr<EditStep> additionStep(std::string name, Tab tab, RecordList<R>& list,
                                       Lists&... more) {
    if (list.empty()) return nullptr;
    std::vector<ListRows<R>> rows;
    for (RecordList<R>* each : {&list, &more...})
        if (!each->empty()) rows.push_back({each, {{each->size() - 1, each->items().back()}}});
    EditTarget target{tab, {list.items().back().get()}};
    return std::make_unique<ListChange<R>>(std::move(name), ListChange<R>::Kind::Added,
                                           std::move(rows), target);
}

// Several steps undone and redone as one (the sessions one attach gave a project).
class StepGroup final : public EditStep {
public:
    StepGroup(std::string name, std::vector<std::unique_ptr<EditStep>> steps)
        : name_(std::move(name)), steps_(std::move(steps)) {}

    std::string name() const override { return name_; }
    void apply() override {
        for (auto& step : steps_) step->apply();
    }
    void revert() override {
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)->revert();
    }
    EditTarget target() const override {
        return steps_.empty() ? EditTarget{} : steps_.front()->target();
    }
    bool empty() const { return steps_.empty(); }

private:
    std::string name_;
    std::vector<std::unique_ptr<EditStep>> steps_;
};

}  // namespace billable
