#pragma once

namespace billable {

// Tells a run of failed saves from the next one, so that the user hears of each run once and
// not of every save in it.
class SaveFailureTracker {
public:
    // Records a failed write; true when it starts a new run (the user is to be told).
    bool failed() {
        const bool startsRun = !inFailureRun_;
        inFailureRun_ = true;
        return startsRun;
    }
    // A save in which every write succeeded ends the run.
    void succeeded() { inFailureRun_ = false; }
    bool inFailureRun() const { return inFailureRun_; }

private:
    bool inFailureRun_ = false;
};

}  // namespace billable
