#pragma once

#include <memory>

#include "platform/log.h"
#include "platform/value.h"
#include "storage/day_normaliser.h"

namespace billable {

// What every record needs from outside: the log and the day normalisation of its date setters
// (which also gives the current moment, for the defaults of a new record).
class RecordContext {
public:
    RecordContext(Log& log, DayNormaliser& days) : log_(log), days_(days) {}

    Log& log() { return log_; }
    DayNormaliser& days() { return days_; }
    Date now() const { return days_.clock().now(); }

private:
    Log& log_;
    DayNormaliser& days_;
};
using RecordContextPtr = std::shared_ptr<RecordContext>;

}  // namespace billable
