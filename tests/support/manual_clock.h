#pragma once

#include "platform/clock.h"

namespace billable {

// A clock that stands still until moved; for tests and benchmarks.
class ManualClock : public Clock {
public:
    explicit ManualClock(Date start = 0.0) : now_(start) {}
    Date now() const override { return now_; }
    void set(Date d) { now_ = d; }
    void advance(double seconds) { now_ += seconds; }

private:
    Date now_;
};

// The start of a local calendar day (or the given hour of it), as tests write their dates.
inline Date day(int year, int month, int dayOfMonth, int hour = 0) {
    return dateFromLocalParts({year, month, dayOfMonth, hour, 0, 0});
}

}  // namespace billable
