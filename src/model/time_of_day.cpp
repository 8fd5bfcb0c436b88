/*
 * Reads typed times of day and places them on a session's start and end. readTimeOfDay trims the
 * text, splits it on one consistent separator and checks digit counts and ranges, returning a
 * refusal sentence from the strings table on failure. withStartAt and withEndAt put a TimeOfDay on
 * a local calendar day and push an end to the next day when it would fall before the start. usable
 * screens every date before any conversion.
 */
#include "model/time_of_day.h"

#include <cmath>
#include <cstdint>

#include "platform/clock.h"

namespace billable {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

TimeOfDayReading refused(std::string reason) {
    return {std::nullopt, std::move(reason)};
}

// Moments the calendar code handles (years 1 to 9999, a day to spare on each side).
bool usable(const OptDate& date) {
    return date && std::isfinite(*date) && *date > -63113904000.0 + 86400.0 &&
           *date < 252423993600.0 - 86400.0;
}

// `typed` on the local calendar day of `day`, `daysLater` days on.
Date onDayOf(Date day, TimeOfDay typed, int daysLater = 0) {
    const LocalTimeParts p = localTimeParts(day);
    return dateFromLocalParts(
        {p.year, p.month, p.day + daysLater, typed.hour, typed.minute, typed.second});
}

// The first moment at `typed` that is not before `start`.
Date firstAtOrAfter(Date start, TimeOfDay typed) {
    const Date sameDay = onDayOf(start, typed);
    // For example, with a start at 22:00, a typed 01:30 falls before the start on the same day, so
    // the next day's 01:30 is taken; a typed 23:00 stays on the same day.
    return sameDay >= start ? sameDay : onDayOf(start, typed, 1);
}

TimeOfDay timeOfDayOf(Date moment) {
    const LocalTimeParts p = localTimeParts(moment);
    return {p.hour, p.minute, p.second};
}

// Counts days from 1970-01-01 on the Gregorian calendar, with years starting in March so the leap
// day falls last. For 1970-01-01: era 4, year-of-era 369 and day-of-year 306 give 584388 + 135080
// − 719468 = 0.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int64_t localDayNumber(Date moment) {
    const LocalTimeParts p = localTimeParts(moment);
    return daysFromCivil(p.year, p.month, p.day);
}

}  // namespace

TimeOfDayReading readTimeOfDay(std::string_view typed, const StringsTable& texts) {
    while (!typed.empty() && isSpace(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && isSpace(typed.back())) typed.remove_suffix(1);
    if (typed.empty()) return refused(texts.text("timeHowTo"));

    // Digits and separators: h[h] s mm [s ss].
    std::string parts[3];
    // count is the number of digit groups begun; each separator starts the next, up to three.
    int count = 1;
    char separator = 0;
    for (const char c : typed) {
        if (isDigit(c)) {
            parts[count - 1] += c;
        } else if ((c == ':' || c == '.') && count < 3 && (separator == 0 || c == separator)) {
            separator = c;
            ++count;
        } else {
            return refused(texts.text("timeHowTo"));
        }
    }
    // Requires at least one separator and one or two hour digits, so "915" and "123:00" are
    // refused here.
    if (count < 2 || parts[0].empty() || parts[0].size() > 2)
        return refused(texts.text("timeHowTo"));
    for (int i = 1; i < count; ++i) {
        if (parts[i].empty()) return refused(texts.text("timeHowTo"));
        if (parts[i].size() != 2)
            return refused(texts.text("timeTwoDigits", {texts.text("timeHowTo")}));
    }
    const TimeOfDay time{std::stoi(parts[0]), std::stoi(parts[1]),
                         count == 3 ? std::stoi(parts[2]) : 0};
    if (time.hour > 23) return refused(texts.text("timeHours", {texts.text("timeHowTo")}));
    if (time.minute > 59 || time.second > 59)
        return refused(texts.text("timeMinutes", {texts.text("timeHowTo")}));
    return {time, {}};
}

std::optional<SessionTimes> withStartAt(const SessionTimes& times, TimeOfDay typed) {
    const OptDate& day = usable(times.startTime) ? times.startTime : times.sessionDate;
    if (!usable(day)) return std::nullopt;
    SessionTimes changed = times;
    changed.startTime = onDayOf(*day, typed);
    // For example, moving the start from 09:00 to 23:00 with the end at 22:30 that day sends the
    // end to 22:30 on the next day.
    if (usable(times.endTime) && *times.endTime < *changed.startTime)
        changed.endTime = firstAtOrAfter(*changed.startTime, timeOfDayOf(*times.endTime));
    return changed;
}

std::optional<SessionTimes> withEndAt(const SessionTimes& times, TimeOfDay typed) {
    SessionTimes changed = times;
    if (usable(times.startTime)) {
        // The typed end goes to the first moment not before the start, so 00:30 after a 23:00
        // start lands on the next day.
        changed.endTime = firstAtOrAfter(*times.startTime, typed);
        return changed;
    }
    const OptDate& day = usable(times.endTime) ? times.endTime : times.sessionDate;
    if (!usable(day)) return std::nullopt;
    changed.endTime = onDayOf(*day, typed);
    return changed;
}

int calendarDaysBetween(Date from, Date to) {
    if (!usable(from) || !usable(to)) return 0;
    return static_cast<int>(localDayNumber(to) - localDayNumber(from));
}

}  // namespace billable
