#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/record_calendar.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/value.h"
#include "storage/settings.h"

namespace billable {

// Reduces a date to the start of its local calendar day (time zone as the environment gives it),
// keeping its year: every day of the years 1 to 9999 comes back as itself. Every record date
// setter stores its date through here.
class DayNormaliser final : public RecordCalendar {
public:
    DayNormaliser(SettingsFile& settings, const Clock& clock, Log& log);
    DayNormaliser(const DayNormaliser&) = delete;
    DayNormaliser& operator=(const DayNormaliser&) = delete;

    // Absent stays absent. Reads (and logs) the date-format setting on every call. A date that
    // cannot be normalised (not a number, beyond the supported years) is logged with
    // "main: Caught %@: %@" and returned unchanged.
    OptDate normalise(const OptDate& date) override;

    // Between beginBatch and endBatch (nestable), as while one data file is read, the time zone
    // is looked at once and the settings file once (see SettingsFile::beginBatch), not per date.
    void beginBatch() override;
    void endBatch() override;

    const Clock& clock() const override { return clock_; }
    SettingsFile& settings() { return settings_; }

private:
    // One local calendar day: [start, next) with its date.
    struct LocalDay {
        Date start = 0;
        Date next = 0;
        int year = 0, month = 0, day = 0;
        bool holds(Date d) const { return start <= d && d < next; }
    };

    Date normaliseFinite(Date date);
    // The local day holding `date`, from the cache when it holds it.
    LocalDay dayOf(Date date);
    void dropCacheIfZoneChanged();

    // The result for one exact date. A load meets the same few thousand days again and again,
    // most of them already normalised, so one probe answers nearly every date.
    struct Result {
        std::uint64_t bits = kNoDate;  // the date's bits; a NaN that never reaches the cache
        Date value = 0;
    };
    static constexpr std::uint64_t kNoDate = 0x7FF8DEADBEEF0001ULL;
    void dropResults();

    // Local days overlapping one UTC day (at most three: a short day can sit between two).
    struct Bucket {
        std::array<LocalDay, 3> days;
        std::size_t count = 0;
    };
    void remember(const LocalDay& day);

    SettingsFile& settings_;
    const Clock& clock_;
    Log& log_;
    // The TZ the caches belong to (and the environment's own pointer to it, compared first).
    std::optional<std::string> zone_ = std::string();
    const char* zonePointer_ = nullptr;
    std::unordered_map<std::int64_t, Bucket> byUtcDay_;
    LocalDay lastDay_;
    std::vector<Result> results_;  // direct-mapped by the date's bits
    int batchDepth_ = 0;
};

}  // namespace billable
