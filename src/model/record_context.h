#pragma once

#include <memory>

#include "model/change_marks.h"
#include "model/record_calendar.h"
#include "platform/log.h"
#include "platform/value.h"

namespace billable {

// What every record needs from outside: the log, the calendar its date setters go through
// (which also gives the current moment, for the defaults of a new record) and the marks that
// count its changes.
class RecordContext {
public:
    RecordContext(Log& log, RecordCalendar& calendar) : log_(log), calendar_(calendar) {}

    Log& log() { return log_; }
    RecordCalendar& calendar() { return calendar_; }
    Date now() const { return calendar_.clock().now(); }
    // Every change to a record of this context is counted here (see TrackedRecord).
    ChangeMarks& marks() { return marks_; }
    const ChangeMarks& marks() const { return marks_; }

private:
    Log& log_;
    RecordCalendar& calendar_;
    ChangeMarks marks_;
};
using RecordContextPtr = std::shared_ptr<RecordContext>;

}  // namespace billable
