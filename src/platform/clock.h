#pragma once

#include "platform/value.h"

namespace billable {

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
inline constexpr double kUnixToReferenceDate = 978307200.0;

// Calendar parts of a moment in the local time zone (as the TZ environment variable gives it).
struct LocalTimeParts {
    int year = 2001;
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
    int second = 0;  // 0 to 59
};

// Local calendar parts of `date`; whole seconds, fraction dropped.
LocalTimeParts localTimeParts(Date date);
// The moment at which the given local time falls (the earlier one when it falls twice, the first
// valid moment after a gap when it does not exist).
Date dateFromLocalParts(const LocalTimeParts& parts);

// The current moment. Handed to the controller so that tests can move time on purpose.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

class SystemClock : public Clock {
public:
    Date now() const override;
};

// The POSIX random() draws (0 to 2147483647) behind identifiers.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual long random() = 0;
};

// The C library's random(), never seeded: every run starts from the library's default state.
class PosixRandom : public RandomSource {
public:
    long random() override;
};

}  // namespace billable
