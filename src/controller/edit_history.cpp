/*
 * Keeps undo and redo stacks of steps: push records new ones, while undo and redo replay the
 * newest step and move it across. Each of these calls onChange.
 */
#include "controller/edit_history.h"

#include <utility>

namespace billable {

bool EditHistory::push(std::unique_ptr<EditStep> step, std::uint64_t runTag) {
    if (!step || replaying_) return false;
    // When the run continues, the new step is simply destroyed, yet the call still returns true
    // and notifies.
    const bool continuesRun =
        runTag != 0 && runTag == latestRunTag_ && redo_.empty() && !undo_.empty();
    if (!continuesRun) {
        redo_.clear();
        undo_.push_back(std::move(step));
        while (undo_.size() > limit_) undo_.pop_front();
        latestRunTag_ = runTag;
    }
    changed();
    return true;
}

std::string EditHistory::undoName() const {
    return undo_.empty() ? std::string() : undo_.back()->name();
}

std::string EditHistory::redoName() const {
    return redo_.empty() ? std::string() : redo_.back()->name();
}

bool EditHistory::move(Steps& from, Steps& to, void (EditStep::*replay)()) {
    if (from.empty() || replaying_) return false;
    // The flag turns away pushes made by the replay itself, and it is reset before rethrowing so a
    // failed replay does not lock the history.
    replaying_ = true;
    try {
        (from.back().get()->*replay)();
    } catch (...) {
        replaying_ = false;
        throw;
    }
    replaying_ = false;
    to.push_back(std::move(from.back()));
    from.pop_back();
    // Typing after an undo or redo is a new step, never part of the one replayed.
    latestRunTag_ = 0;
    changed();
    return true;
}

bool EditHistory::undo() {
    return move(undo_, redo_, &EditStep::revert);
}

bool EditHistory::redo() {
    return move(redo_, undo_, &EditStep::apply);
}

void EditHistory::clear() {
    undo_.clear();
    redo_.clear();
    latestRunTag_ = 0;
    changed();
}

}  // namespace billable
