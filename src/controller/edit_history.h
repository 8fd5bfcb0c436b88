#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/tab.h"

namespace billable {

// Where the window shows what a step changed once it is undone or redone: the tab (none: the tab
// in front), and the records whose rows are selected there.
struct EditTarget {
    std::optional<Tab> tab;
    std::vector<const void*> records;
};

// One change a person made, kept small: it holds what the change touched (the record, its
// position, the value before and after), never a copy of a whole list, and can make the change
// again or take it back on the lists it was made on.
class EditStep {
public:
    virtual ~EditStep() = default;
    // What the Edit menu calls the change after "Undo" or "Redo" ("Delete Client “Acme”").
    virtual std::string name() const = 0;
    // Makes the change again, after it was taken back.
    virtual void apply() = 0;
    // Takes the change back, leaving exactly what was there before it.
    virtual void revert() = 0;
    virtual EditTarget target() const { return {}; }
};

// The changes of this run that can be undone and redone, as in a word processor: an undo list
// and a redo list of steps. A new step clears the redo list; past `limit` steps the oldest is
// dropped first. Nothing is written anywhere: the history lasts for the run.
//
// appController owns one: every change made through the window pushes its step here, and the
// Edit menu calls undo() and redo().
class EditHistory {
public:
    static constexpr std::size_t kDefaultLimit = 1000;

    explicit EditHistory(std::size_t limit = kDefaultLimit) : limit_(limit) {}
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // Records a change that has just been made (it is not applied here). Ignored, and false,
    // while a step is being undone or redone: what a step does to the lists is that step, not a
    // new one.
    //
    // A step pushed with the same nonzero `runTag` as the latest step, with nothing undone since,
    // continues that step's run of typing: it is dropped, and the latest step, which holds the
    // state from before the whole run, takes back all of it.
    bool push(std::unique_ptr<EditStep> step, std::uint64_t runTag = 0);
    // A tag no run of typing has had yet.
    std::uint64_t newRunTag() { return ++lastRunTag_; }

    // Called after every push, undo, redo and clear (the Edit menu's names follow).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // The step undo() would take back; null when there is none.
    const EditStep* nextUndo() const { return undo_.empty() ? nullptr : undo_.back().get(); }

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The name of the step undo() would take back; empty when there is none.
    std::string undoName() const;
    // The name of the step redo() would make again; empty when there is none.
    std::string redoName() const;

    // Takes back the latest step, which then waits to be redone; false when there is none. A step
    // whose revert() throws stays where it was, and the exception goes on to the caller.
    bool undo();
    // Makes the step undone last again; false when there is none. Like undo() on a throw.
    bool redo();

    // Forgets every step.
    void clear();

    std::size_t undoCount() const { return undo_.size(); }
    std::size_t redoCount() const { return redo_.size(); }
    std::size_t limit() const { return limit_; }

private:
    using Steps = std::deque<std::unique_ptr<EditStep>>;
    // Moves the newest step of `from` to `to` after `replay` has run on it.
    bool move(Steps& from, Steps& to, void (EditStep::*replay)());

    void changed() const {
        if (onChange_) onChange_();
    }

    Steps undo_;  // oldest first
    Steps redo_;  // the step undone first is first
    std::size_t limit_;
    bool replaying_ = false;
    std::uint64_t lastRunTag_ = 0;
    std::uint64_t latestRunTag_ = 0;  // the run the latest step belongs to; 0 for none
    std::function<void()> onChange_;
};

}  // namespace billable
