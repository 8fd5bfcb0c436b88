#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace billable {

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
};

// The changes of this run that can be undone and redone, as in a word processor: an undo list
// and a redo list of steps. A new step clears the redo list; past `limit` steps the oldest is
// dropped first. Nothing is written anywhere: the history lasts for the run.
//
// appController owns one and forwards Undo and Redo to it. No change records into it yet: the
// actions and cell edits will each push their step here, and the Edit menu will call undo() and
// redo().
class EditHistory {
public:
    static constexpr std::size_t kDefaultLimit = 1000;

    explicit EditHistory(std::size_t limit = kDefaultLimit) : limit_(limit) {}
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // Records a change that has just been made (it is not applied here). Ignored, and false,
    // while a step is being undone or redone: what a step does to the lists is that step, not a
    // new one.
    bool push(std::unique_ptr<EditStep> step);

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

    Steps undo_;  // oldest first
    Steps redo_;  // the step undone first is first
    std::size_t limit_;
    bool replaying_ = false;
};

}  // namespace billable
