#pragma once

#include "platform/clock.h"
#include "platform/value.h"

namespace billable {

// The calendar the records' dates go through: a date reduced to the start of its local calendar
// day, and the current moment for a new record's defaults. The records only call it; storage's
// DayNormaliser does the work, under the user's date-format setting.
class RecordCalendar {
public:
    // Absent stays absent.
    virtual OptDate normalise(const OptDate& date) = 0;
    // The current moment, for the defaults of a new record.
    virtual const Clock& clock() const = 0;
    // Between beginBatch and endBatch (nestable), as while one data file is read, what the
    // normalisation depends on is looked at once, not per date.
    virtual void beginBatch() = 0;
    virtual void endBatch() = 0;

protected:
    ~RecordCalendar() = default;
};

}  // namespace billable
