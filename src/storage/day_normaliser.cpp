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

OptDate DayNormaliser::normalise(const OptDate& date) {
    // The setting is read (and logged) for every date, absent ones included. Both of its
    // patterns name the same day, so the day stored does not depend on it; the full year is kept
    // (a year passed through two digits would come back in the wrong century).
    settings_.getDateFormatSetting();
    if (!date) return std::nullopt;
    if (!(*date >= kFirstSupported && *date < kEndSupported)) {
        log_.warning("main: Caught NSInvalidArgumentException: the date " + describeDate(*date) +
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

// The result depends on the date and the time zone only; the cache is dropped when the zone
// changes.
Date DayNormaliser::normaliseFinite(Date date) {
    if (batchDepth_ == 0) dropCacheIfZoneChanged();
    if (results_.empty()) dropResults();
    const auto bits = std::bit_cast<std::uint64_t>(date);
    const std::uint64_t mixed = (bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ULL;
    Result& slot = results_[(mixed >> 40) & (kResultSlots - 1)];
    if (slot.bits == bits) return slot.value;
    const Date value = dayOf(date).start;
    slot = {bits, value};
    return value;
}

void DayNormaliser::dropResults() {
    results_.assign(kResultSlots, Result{});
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

// The caches hold local days of one time zone; a test (or a user's shell) that changes TZ and
// calls tzset() gets fresh ones.
void DayNormaliser::dropCacheIfZoneChanged() {
    const char* tz = std::getenv("TZ");
    if (tz == zonePointer_ && tz) return;
    zonePointer_ = tz;
    if (tz ? (zone_ && *zone_ == tz) : !zone_) return;
    zone_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    byUtcDay_.clear();
    results_.clear();
    lastDay_ = {};
}

}  // namespace billable
