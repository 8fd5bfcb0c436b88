#include "storage/day_normaliser.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace billable {

namespace {

// Dates from year 1 to year 9999 (UTC) are normalised; anything else is stored as given.
constexpr double kFirstSupported = -62135596800.0 - kUnixToReferenceDate;
constexpr double kEndSupported = 253402300800.0 - kUnixToReferenceDate;
// Bounds the caches; a load touches a few thousand days at most.
constexpr std::size_t kMaxCachedDays = 1 << 16;
constexpr double kSecondsPerDay = 86400.0;
constexpr std::size_t kResultSlots = 1 << 12;

std::int64_t utcDayIndex(Date date) {
    return static_cast<std::int64_t>(std::floor(date / kSecondsPerDay));
}

std::string describeDate(Date date) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", date);
    return text;
}

}  // namespace

DayNormaliser::DayNormaliser(SettingsFile& settings, const Clock& clock, Log& log)
    : settings_(settings), clock_(clock), log_(log) {
    dropCacheIfZoneChanged();
}

const char* DayNormaliser::patternForSetting(int setting) {
    return setting == 1 ? "%d/%m/%y" : "%m/%d/%y";
}

OptDate DayNormaliser::normalise(const OptDate& date) {
    // The setting is read (and logged) for every date, absent ones included. Both of its
    // patterns keep day, month and two-digit year, so the day stored does not depend on it.
    settings_.getDateFormatSetting();
    if (!date) return std::nullopt;
    if (!(*date >= kFirstSupported && *date < kEndSupported)) {
        log_.line("main: Caught NSInvalidArgumentException: the date " + describeDate(*date) +
                  " lies outside the years 1 to 9999 and was stored unchanged");
        return date;
    }
    return normaliseFinite(*date);
}

void DayNormaliser::beginBatch() {
    settings_.beginBatch();
    if (batchDepth_++ == 0) dropCacheIfZoneChanged();
}

void DayNormaliser::endBatch() {
    if (batchDepth_ > 0) --batchDepth_;
    settings_.endBatch();
}

// The result depends on the date, the time zone and today's year only; the cache is dropped when
// either of the last two changes.
Date DayNormaliser::normaliseFinite(Date date) {
    if (batchDepth_ == 0) dropCacheIfZoneChanged();
    const int year = todaysYear();
    if (year != resultsYear_ || results_.empty()) {
        dropResults();
        resultsYear_ = year;
    }
    const auto bits = std::bit_cast<std::uint64_t>(date);
    const std::uint64_t mixed = (bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL;
    Result& slot = results_[(mixed >> 40) & (kResultSlots - 1)];
    if (slot.bits == bits) return slot.value;
    const Date value = computeFinite(date);
    slot = {bits, value};
    return value;
}

void DayNormaliser::dropResults() {
    results_.assign(kResultSlots, Result{});
}

Date DayNormaliser::computeFinite(Date date) {
    const LocalDay day = dayOf(date);
    const int year = widenedYear(day.year);
    return year == day.year ? day.start : startOfDay(year, day.month, day.day);
}

DayNormaliser::LocalDay DayNormaliser::dayOf(Date date) {
    if (lastDay_.holds(date)) return lastDay_;
    if (auto it = byUtcDay_.find(utcDayIndex(date)); it != byUtcDay_.end()) {
        const Bucket& bucket = it->second;
        for (std::size_t i = 0; i < bucket.count; ++i) {
            if (bucket.days[i].holds(date)) return lastDay_ = bucket.days[i];
        }
    }
    const LocalTimeParts parts = localTimeParts(date);
    LocalDay day;
    day.year = parts.year;
    day.month = parts.month;
    day.day = parts.day;
    day.start = dateFromLocalParts({parts.year, parts.month, parts.day, 0, 0, 0});
    day.next = dateFromLocalParts({parts.year, parts.month, parts.day + 1, 0, 0, 0});
    // A day longer than 24 hours holds a backward jump of the clocks, which may reach into the
    // day before (St. John's fell back from 00:01 to 23:01 in 2010): such a day is answered
    // without caching, so only days whose every moment is on the same date are cached.
    if (!day.holds(date) || day.next - day.start > kSecondsPerDay) return day;
    remember(day);
    return lastDay_ = day;
}

void DayNormaliser::remember(const LocalDay& day) {
    if (byUtcDay_.size() >= kMaxCachedDays) byUtcDay_.clear();
    for (std::int64_t i = utcDayIndex(day.start); i <= utcDayIndex(day.next - 1); ++i) {
        Bucket& bucket = byUtcDay_[i];
        if (bucket.count < bucket.days.size()) bucket.days[bucket.count++] = day;
    }
}

Date DayNormaliser::startOfDay(int year, int month, int day) {
    const DayKey key{year, month, day};
    if (auto it = starts_.find(key); it != starts_.end()) return it->second;
    if (starts_.size() >= kMaxCachedDays) starts_.clear();
    const Date start = dateFromLocalParts({year, month, day, 0, 0, 0});
    starts_.emplace(key, start);
    return start;
}

int DayNormaliser::todaysYear() {
    const Date now = clock_.now();
    if (!today_.holds(now)) {
        const LocalTimeParts parts = localTimeParts(now);
        today_.year = parts.year;
        today_.start = dateFromLocalParts({parts.year, parts.month, parts.day, 0, 0, 0});
        today_.next = dateFromLocalParts({parts.year, parts.month, parts.day + 1, 0, 0, 0});
    }
    return today_.year;
}

// A two-digit year is read back into the hundred years from 80 years before today's year.
int DayNormaliser::widenedYear(int year) {
    const int first = todaysYear() - 80;
    const int twoDigits = ((year % 100) + 100) % 100;
    const int firstTwoDigits = ((first % 100) + 100) % 100;
    return first + ((twoDigits - firstTwoDigits) + 100) % 100;
}

// The caches hold local days of one time zone; a test (or a user's shell) that changes TZ and
// calls tzset() gets fresh ones.
void DayNormaliser::dropCacheIfZoneChanged() {
    const char* tz = std::getenv("TZ");
    if (tz == zonePointer_ && tz) return;
    zonePointer_ = tz;
    if (tz ? (zone_ && *zone_ == tz) : !zone_) return;
    zone_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    byUtcDay_.clear();
    starts_.clear();
    results_.clear();
    lastDay_ = {};
    today_ = {};
}

}  // namespace billable
