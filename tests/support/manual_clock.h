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

}  // namespace billable
