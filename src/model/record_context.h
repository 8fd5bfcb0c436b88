#pragma once

#include <memory>

#include "model/change_marks.h"
#include "model/day_normalisation.h"
#include "platform/log.h"
#include "platform/value.h"

namespace billable {

// What every record needs from outside: the log, the day normalisation of its date setters
// (which also gives the current moment, for the defaults of a new record) and the marks that
// count its changes.
class RecordContext {
public:
    RecordContext(Log& log, DayNormalisation& days) : log_(log), days_(days) {}

    Log& log() { return log_; }
    DayNormalisation& days() { return days_; }
    Date now() const { return days_.clock().now(); }
    // Every change to a record of this context is counted here (see TrackedRecord).
    ChangeMarks& marks() { return marks_; }
    const ChangeMarks& marks() const { return marks_; }

private:
    Log& log_;
    DayNormalisation& days_;
    ChangeMarks marks_;
};
using RecordContextPtr = std::shared_ptr<RecordContext>;

}  // namespace billable
