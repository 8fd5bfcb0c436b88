#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/session.h"
#include "platform/clock.h"
#include "platform/strings_table.h"
#include "platform/value.h"

// Where a session's clock stands and how long it has run: what the session tables, the status bar
// and the questions about running sessions show.
namespace billable {

// The clock of a session: not started (no start time), running (a start and no end) or finished
// (both). The numbers are what the session tables' "clockState" cells answer.
enum class ClockState : int { NotStarted = 0, Running = 1, Finished = 2 };

// Computed cells of the session tables: they belong to no record field and are never edited.
inline constexpr std::string_view kClockStateKey = "clockState";  // a ClockState, as a number
inline constexpr std::string_view kSessionDurationKey = "sessionDuration";  // seconds, as a number

ClockState clockStateOf(const Session& session);

// The moment the session started. A start stamp lying more than a day before the session's Date
// holds only a time of day (stamps written on one fixed day); it is read as that time on the
// session's Date. Nothing when the session has no start.
OptDate startMomentOf(const Session& session);

// The stamp to store as the end of `session` for an end at `endMoment`: the moment itself, or, for
// a start stamp that holds only a time of day, a stamp of the same form, so that end minus start
// is still the length of the session.
Date endStampFor(const Session& session, Date endMoment);

// Whole seconds shown for the session: run so far (running), end minus start as the project totals
// count it (finished); nothing when it has not started.
std::optional<std::int64_t> shownSecondsOf(const Session& session, Date now);

// Seconds as "H:MM:SS" ("1:05:12", "0:00:04", "26:00:00"), with a minus sign when negative.
std::string clockText(std::int64_t seconds);

// "Not started", "Running, 1:05:12", "Finished, 0:45:00": the state as a person reads it.
std::string clockStateText(ClockState state, std::optional<std::int64_t> seconds);

// The session as a person names it: "Website for Acme", "Website" without a client, "Quick timer
// session" without a project name.
std::string sessionTitle(const Session& session,
                         const StringsTable& texts = StringsTable::english());

// The local time of day of `moment` as "HH:MM:SS".
std::string timeOfDayText(Date moment);

// The value of a computed session cell (`key` one of the two keys above), with the clock read only
// for those; nothing for another key.
std::optional<Value> computedSessionValue(const Session& session, std::string_view key,
                                          const Clock& clock);

}  // namespace billable
