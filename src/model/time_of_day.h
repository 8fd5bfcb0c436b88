#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/strings_table.h"
#include "platform/value.h"

namespace billable {

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const TimeOfDay&) const = default;
};

// A time of day a person typed, read, or the reason it was refused.
struct TimeOfDayReading {
    std::optional<TimeOfDay> time;
    std::string refusal;  // a sentence a person reads; empty when the time was read

    bool ok() const { return time.has_value(); }
};

// Reads hours, minutes and, if typed, seconds: "9:15", "09:15", "9:15:30", "10:45:00", "10.45"
// (a colon or a point, the same one throughout; hours 0 to 23 with one or two digits, minutes and
// seconds 00 to 59 with two). White space around the time is ignored. Anything else is refused
// with its reason, never guessed at ("9:5", "915", "25:00", "9:15 pm").
// The reasons are sentences of `texts` (the English table unless told).
TimeOfDayReading readTimeOfDay(std::string_view typed,
                               const StringsTable& texts = StringsTable::english());

// A session's three dates, as a typed time of day changes them.
struct SessionTimes {
    OptDate sessionDate;
    OptDate startTime;
    OptDate endTime;
    bool operator==(const SessionTimes&) const = default;
};

// The session's times after a start typed as a time of day. The start keeps the local calendar
// day it has (the session's date when it has none). An end that would then come before the start
// moves to the first moment at its own time of day after the start (the session crosses
// midnight); any other end stays as it is. Nothing when the session has neither a start nor a
// date to put the time on.
std::optional<SessionTimes> withStartAt(const SessionTimes& times, TimeOfDay typed);

// The session's times after an end typed as a time of day: the end goes on the start's day, or
// on the next day when it is earlier in the day than the start (the session crosses midnight),
// so the total, end minus start, is what the two times say. Without a start the end goes on the
// day it has, else on the session's date. Nothing when there is no day to put it on.
std::optional<SessionTimes> withEndAt(const SessionTimes& times, TimeOfDay typed);

// Local calendar days from the day of `from` to the day of `to` (1: `to` falls on the next day).
int calendarDaysBetween(Date from, Date to);

}  // namespace billable
