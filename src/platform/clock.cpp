#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace billable {

namespace {

// The moments the calendar code accepts, in seconds since 1970: from year 1 to the end of year
// 9999. Anything outside (and NaN) is clamped, so no conversion overflows.
constexpr double kFirstUnixSecond = -62135596800.0;
constexpr double kLastUnixSecond = 253402300799.0;

std::int64_t clampedUnixSecond(Date date) {
    const double unix = std::floor(date + kUnixToReferenceDate);
    if (std::isnan(unix)) return static_cast<std::int64_t>(kUnixToReferenceDate);
    return static_cast<std::int64_t>(std::clamp(unix, kFirstUnixSecond, kLastUnixSecond));
}

bool localTm(std::int64_t unix, std::tm& tm) {
    const std::time_t t = static_cast<std::time_t>(unix);
    return localtime_r(&t, &tm) != nullptr;
}

// Offset of local time from UTC at `unix`, in seconds.
std::int64_t utcOffsetAt(std::int64_t unix) {
    std::tm tm{};
    return localTm(unix, tm) ? tm.tm_gmtoff : 0;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1 to 12).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The local time as seconds of a clock that never changes offset (days overflow into months and
// months into years, as mktime does).
std::int64_t wallSeconds(const LocalTimeParts& p) {
    const std::int64_t months = static_cast<std::int64_t>(p.month) - 1;
    const std::int64_t year = p.year + floorDiv(months, 12);
    const std::int64_t month = months - floorDiv(months, 12) * 12 + 1;
    const std::int64_t days =
        daysFromCivil(year, month, 1) + (static_cast<std::int64_t>(p.day) - 1);
    return days * 86400 + static_cast<std::int64_t>(p.hour) * 3600 +
           static_cast<std::int64_t>(p.minute) * 60 + p.second;
}

// The first moment whose offset is `after`, between `from` (offset before) and `to`.
std::int64_t transitionBetween(std::int64_t from, std::int64_t to, std::int64_t after) {
    while (to - from > 1) {
        const std::int64_t mid = from + (to - from) / 2;
        (utcOffsetAt(mid) == after ? to : from) = mid;
    }
    return to;
}

}  // namespace

LocalTimeParts localTimeParts(Date date) {
    std::tm tm{};
    if (!localTm(clampedUnixSecond(date), tm)) return {};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The offsets a day before and a day after bracket the answer (no zone changes its offset twice
// within two days), so at most a handful of localtime_r calls are needed and none of mktime's
// guessing about daylight saving.
Date dateFromLocalParts(const LocalTimeParts& parts) {
    const std::int64_t wall = wallSeconds(parts);
    const std::int64_t offsetBefore = utcOffsetAt(wall - 86400);
    const std::int64_t offsetAfter = utcOffsetAt(wall + 86400);
    const std::int64_t early = wall - std::max(offsetBefore, offsetAfter);
    const std::int64_t late = wall - std::min(offsetBefore, offsetAfter);
    std::int64_t unix = 0;
    if (utcOffsetAt(early) == wall - early) {
        unix = early;  // also the earlier of two when the time falls twice
    } else if (utcOffsetAt(late) == wall - late) {
        unix = late;
    } else {
        unix = transitionBetween(early, late, offsetAfter);  // in a gap: where the gap ends
    }
    return static_cast<double>(unix) - kUnixToReferenceDate;
}

Date SystemClock::now() const {
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(us) / 1e6 - kUnixToReferenceDate;
}

long PosixRandom::random() {
    return ::random();
}

}  // namespace billable
