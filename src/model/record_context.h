#pragma once

#include <memory>

#include "model/day_normalisation.h"
#include "platform/log.h"
#include "platform/value.h"

namespace billable {

// What every record needs from outside: the log and the day normalisation of its date setters
// (which also gives the current moment, for the defaults of a new record).
class RecordContext {
public:
    RecordContext(Log& log, DayNormalisation& days) : log_(log), days_(days) {}

    Log& log() { return log_; }
    DayNormalisation& days() { return days_; }
    Date now() const { return days_.clock().now(); }

private:
    Log& log_;
    DayNormalisation& days_;
};
using RecordContextPtr = std::shared_ptr<RecordContext>;

}  // namespace billable
