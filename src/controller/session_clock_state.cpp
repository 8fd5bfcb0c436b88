/*
 * Works out a session's clock state, start moment and shown seconds from its stored start stamp,
 * end stamp and date, and writes them as text. A start stamp more than a day before the session
 * date is taken to hold only a time of day, which startMomentOf puts on the session's date.
 * endStampFor maps an end moment back into the same form, so that end minus start stays the real
 * duration. Running sessions are measured against `now`. computedSessionValue exposes the state
 * and the duration as cell values for two column keys.
 */
#include "controller/session_clock_state.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "controller/project_totals.h"
#include "platform/clock.h"

namespace billable {

namespace {

constexpr double kDay = 86400.0;
// Far beyond any real session; keeps the conversion to whole seconds defined.
constexpr double kLargestShownSeconds = 4.0e12;

// Casting a double outside the int64 range is undefined, so non-finite values become 0 and finite
// ones are clamped first.
std::int64_t wholeSeconds(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return static_cast<std::int64_t>(
        std::clamp(std::trunc(seconds), -kLargestShownSeconds, kLargestShownSeconds));
}

bool holdsOnlyATimeOfDay(const Session& session) {
    const OptDate& start = session.startTime();
    const OptDate& day = session.sessionDate();
    return start && day && std::isfinite(*start) && std::isfinite(*day) && *start < *day - kDay;
}

}  // namespace

ClockState clockStateOf(const Session& session) {
    if (!session.startTime()) return ClockState::NotStarted;
    return session.endTime() ? ClockState::Finished : ClockState::Running;
}

OptDate startMomentOf(const Session& session) {
    const OptDate& start = session.startTime();
    if (!start) return std::nullopt;
    if (!holdsOnlyATimeOfDay(session)) return start;
    const LocalTimeParts time = localTimeParts(*start);
    LocalTimeParts moment = localTimeParts(*session.sessionDate());
    moment.hour = time.hour;
    moment.minute = time.minute;
    moment.second = time.second;
    // The fraction of a second the stamp may carry stays with it.
    return dateFromLocalParts(moment) + (*start - std::floor(*start));
}

Date endStampFor(const Session& session, Date endMoment) {
    if (!holdsOnlyATimeOfDay(session)) return endMoment;
    // Keeps end stamp minus start stamp equal to endMoment minus the real start moment.
    return *session.startTime() + (endMoment - *startMomentOf(session));
}

std::optional<std::int64_t> shownSecondsOf(const Session& session, Date now) {
    switch (clockStateOf(session)) {
        case ClockState::NotStarted:
            return std::nullopt;
        case ClockState::Running:
            // Running time is clamped to ±4e12 by wholeSeconds.
            return wholeSeconds(now - *startMomentOf(session));
        case ClockState::Finished:
            return wholeSecondsOf(session);
    }
    return std::nullopt;
}

std::string clockText(std::int64_t seconds) {
    const bool negative = seconds < 0;
    // Two's complement has one more negative number than positive ones.
    const std::uint64_t total =
        negative ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    char buf[48];
    // Hours are not padded. For example, 3725 gives "1:02:05" and -59 gives "-0:00:59".
    std::snprintf(buf, sizeof buf, "%s%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, negative ? "-" : "",
                  total / 3600, total / 60 % 60, total % 60);
    return buf;
}

std::string clockStateText(ClockState state, std::optional<std::int64_t> seconds) {
    switch (state) {
        case ClockState::NotStarted:
            return "Not started";
        case ClockState::Running:
            // Without seconds, the text shows 0:00:00.
            return "Running, " + clockText(seconds.value_or(0));
        case ClockState::Finished:
            return "Finished, " + clockText(seconds.value_or(0));
    }
    return {};
}

std::string sessionTitle(const Session& session, const StringsTable& texts) {
    const OptText& project = session.projectName();
    const OptText& client = session.clientName();
    // An empty project name counts as missing and uses the quick-session text, and a client is
    // added only when it is not empty.
    const std::string title =
        project && !project->empty() ? std::string(*project) : texts.text("sessionTitleQuick");
    if (client && !client->empty()) return texts.text("sessionTitleFor", {title, *client});
    return title;
}

std::string timeOfDayText(Date moment) {
    const LocalTimeParts p = localTimeParts(moment);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return buf;
}

std::optional<Value> computedSessionValue(const Session& session, std::string_view key,
                                          const Clock& clock) {
    if (key == kClockStateKey) return Value::number(static_cast<int>(clockStateOf(session)));
    if (key == kSessionDurationKey) {
        const std::optional<std::int64_t> seconds = shownSecondsOf(session, clock.now());
        return seconds ? Value::number(static_cast<double>(*seconds)) : Value();
    }
    return std::nullopt;
}

}  // namespace billable
