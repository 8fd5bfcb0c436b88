#pragma once

#include <optional>
#include <string_view>

#include "controller/import_reading.h"
#include "platform/value.h"

// Dates, times of day and durations as other trackers write them in their exports.
namespace billable {

// `text` without the white space around it.
std::string_view trim(std::string_view text);

struct CalendarDay {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to the month's last
    bool operator==(const CalendarDay&) const = default;
};

// A day: "2024-03-01" (also with "/" or "."), "20240301", or three numbers in `order` with "/",
// "." or "-" between them ("03/01/2024", "1.3.24"; a two-digit year is in 2000 to 2099).
// Nothing for anything else, or a day the calendar does not have (31 April).
std::optional<CalendarDay> readDay(std::string_view text, DayOrder order);
// The order a day text shows by itself: a first number over 12 is a day ("31/01/2024"), a
// second one over 12 too ("01/31/2024"). Nothing when the text leaves it open.
std::optional<DayOrder> dayOrderShownBy(std::string_view text);

// A time of day in seconds since midnight: "9:05", "09:05:30", "09:05:30.250" (the fraction
// dropped), and with "am"/"pm" ("9:05 pm", "12:00 AM", "5pm").
std::optional<int> readClockTime(std::string_view text);

// A duration in whole seconds: decimal hours ("1.5", "1,5", "2") or hours and minutes
// ("1:30", "1:30:15", "26:00:00"). Nothing for a negative or unreadable one.
std::optional<long long> readDuration(std::string_view text);

// A cell that holds a day, a time of day, or both ("2024-03-01 09:00", "2024-03-01T09:00:00Z",
// "2024-03-01T09:00:00+01:00"), with the zone it names.
struct MomentText {
    std::optional<CalendarDay> day;
    std::optional<int> time;           // seconds since midnight
    std::optional<int> offsetSeconds;  // the zone's offset from UTC, when the text names one
};
std::optional<MomentText> readMoment(std::string_view text, DayOrder order);

// The moment a day and a time of day name: in the local time zone, or at a given offset from UTC.
Date localMoment(const CalendarDay& day, int secondsOfDay);
Date offsetMoment(const CalendarDay& day, int secondsOfDay, int offsetSeconds);

}  // namespace billable
