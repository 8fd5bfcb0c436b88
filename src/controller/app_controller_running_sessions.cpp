#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "controller/app_controller.h"
#include "controller/controller_text.h"
#include "controller/session_clock_state.h"
#include "controller/typed_time.h"

namespace billable {

namespace {

// Settings keys: when the program last quit, and when sessions left running were last pointed out.
constexpr const char* kLastQuitKey = "lastQuit";
constexpr const char* kRunawaysPointedOutKey = "runawaysPointedOut";

bool isRunning(const SessionPtr& session) {
    return session && clockStateOf(*session) == ClockState::Running;
}

// What the running list is ordered by, the latest start first; a start that cannot be told sorts
// last.
double orderKey(const Session& session) {
    const OptDate start = startMomentOf(session);
    return start && !std::isnan(*start) ? *start : -std::numeric_limits<double>::infinity();
}

// A moment as the settings keep it: "2026-12-11T17:30:00Z" (UTC, whole seconds).
std::string momentText(Date moment) {
    const std::time_t t = static_cast<std::time_t>(std::floor(moment + kUnixToReferenceDate));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

OptDate momentFromText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::tm tm{};
    char zone = 0;
    int consumed = 0;
    if (std::sscanf(text->c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &tm.tm_year, &tm.tm_mon,
                    &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &zone, &consumed) != 7 ||
        zone != 'Z' || static_cast<std::size_t>(consumed) != text->size())
        return std::nullopt;
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
        tm.tm_min > 59 || tm.tm_sec > 60)
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<double>(timegm(&tm)) - kUnixToReferenceDate;
}

// Local midnight at the start of the day of `moment`.
Date startOfDay(Date moment) {
    LocalTimeParts p = localTimeParts(moment);
    p.hour = p.minute = p.second = 0;
    return dateFromLocalParts(p);
}

// A calendar day in the chosen date format: 1 day first, anything else month first.
std::string dayText(Date moment, int dateFormatSetting) {
    const LocalTimeParts p = localTimeParts(moment);
    char buf[32];
    if (dateFormatSetting == 1)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.month, p.day, p.year);
    return buf;
}

// The moment a session that started at `start` ended, for a time of day typed on its own day: a
// time earlier than the start is the next morning, since the session ran past midnight.
Date endOnItsDay(Date start, int secondsOfDay) {
    LocalTimeParts p = localTimeParts(start);
    p.hour = secondsOfDay / 3600;
    p.minute = secondsOfDay / 60 % 60;
    p.second = secondsOfDay % 60;
    const Date sameDay = dateFromLocalParts(p);
    if (sameDay >= std::floor(start)) return sameDay;
    ++p.day;
    return dateFromLocalParts(p);
}

}  // namespace

// ---- the running list

void appController::refreshRunningSessions() {
    std::vector<std::pair<double, SessionPtr>> keyed;
    for (const SessionPtr& session : storedSessions_)
        if (isRunning(session)) keyed.emplace_back(orderKey(*session), session);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    runningSessions_.clear();
    for (auto& [key, session] : keyed) runningSessions_.push_back(std::move(session));
}

void appController::noteClockChanged(const SessionPtr& session,
                                     std::optional<std::size_t> storedRow) {
    if (!session) return;
    const auto listed = std::find(runningSessions_.begin(), runningSessions_.end(), session);
    const bool wasListed = listed != runningSessions_.end();
    if (!isRunning(session)) {
        if (wasListed) runningSessions_.erase(listed);
        return;
    }
    if (wasListed) {
        // Its start may have changed: it goes back in at its place.
        runningSessions_.erase(listed);
    } else {
        // Only stored sessions are listed. This run's sessions stand at the end of the stored list
        // (unless deleted there), so the search from the end is short.
        const bool stored =
            (storedRow && *storedRow < storedSessions_.size() &&
             storedSessions_[*storedRow] == session) ||
            std::find(storedSessions_.items().rbegin(), storedSessions_.items().rend(), session) !=
                storedSessions_.items().rend();
        if (!stored) return;
    }
    const double key = orderKey(*session);
    // After every session that started as late or later.
    const auto place =
        std::partition_point(runningSessions_.begin(), runningSessions_.end(),
                             [key](const SessionPtr& other) { return orderKey(*other) >= key; });
    runningSessions_.insert(place, session);
}

void appController::endSessionAt(const SessionPtr& session, Date endMoment) {
    RecordEditStart edit(session, context_->marks());
    session->setEndTime(endStampFor(*session, endMoment));
    recordStep(edit.step(text("stepStopSession"), {std::nullopt, {session.get()}}));
    logLine("Session stopped: " + sessionTitle(*session) + ", ended " +
            logDateText(session->endTime()));
    noteClockChanged(session);
}

// ---- stopping

void appController::stopSession(const SessionPtr& session) {
    if (!isRunning(session)) return;
    endSessionAt(session, std::floor(services_.clock.now()));
    postDataAdded();
    reload(outlets_.sessionsView);
    reload(outlets_.allSessionsView);
}

void appController::stopRunningSession(Sender) {
    if (runningSessions_.empty()) {
        services_.alerts.beep();
        return;
    }
    stopSession(SessionPtr(runningSessions_.front()));
}

// ---- quitting

SessionList appController::runningSessionsToAskAboutOnQuit() const {
    const Date today = startOfDay(services_.clock.now());
    SessionList asked;
    for (const SessionPtr& session : runningSessions_) {
        const OptDate start = startMomentOf(*session);
        const bool ofThisRun =
            std::find(arrSessions_.begin(), arrSessions_.end(), session) != arrSessions_.end();
        if (ofThisRun || (start && *start >= today)) asked.push_back(session);
    }
    return asked;
}

bool appController::askAboutRunningSessionsBeforeQuitting() {
    const SessionList running = runningSessionsToAskAboutOnQuit();
    if (running.empty()) return true;
    const Date now = services_.clock.now();
    const Date today = startOfDay(now);
    std::optional<int> dateFormat;
    std::string list;
    for (const SessionPtr& session : running) {
        const Date start = startMomentOf(*session).value_or(now);
        // A start on an earlier day (this run went past midnight) says its day.
        std::string since = timeOfDayText(start);
        if (start < today) {
            if (!dateFormat) dateFormat = services_.settings.getDateFormatSetting();
            since = dayText(start, *dateFormat) + " " + since;
        }
        list += (list.empty() ? "" : "\n") +
                withArguments(text("runningSessionLine"),
                              {sessionTitle(*session, services_.strings), since,
                               clockText(shownSecondsOf(*session, now).value_or(0))});
    }
    const int answer = services_.alerts.runAlertPanel(
        running.size() == 1
            ? text("quitWhileRunning")
            : withArguments(text("quitWhileRunningSeveral"), {std::to_string(running.size())}),
        withArguments(text("quitWhileRunningMsg"), {list}), text("sStopItNow"),
        text("sLeaveItRunning"), text("Cancel"), AlertStyle{1, AlertKind::Question});
    if (answer == -1) return false;
    if (answer == 1)
        for (const SessionPtr& session : running) endSessionAt(session, std::floor(now));
    return true;
}

void appController::recordQuitMoment() {
    if (!dataFilesLoaded_) return;
    // A failure is logged by the settings; it only costs the prefilled time of the next question.
    services_.settings.writeSettings(kLastQuitKey, momentText(services_.clock.now()));
}

// ---- sessions left running on an earlier day

void appController::pointOutRunawaySessions() {
    const Date now = services_.clock.now();
    const Date today = startOfDay(now);
    SessionList runaways;
    for (const SessionPtr& session : runningSessions_) {
        const OptDate start = startMomentOf(*session);
        if (start && *start < today) runaways.push_back(session);
    }
    if (runaways.empty()) return;
    // Those started before the day of the last such questions were pointed out then.
    if (const OptDate pointedOut =
            momentFromText(services_.settings.textForKey(kRunawaysPointedOutKey))) {
        const Date earliest = startOfDay(*pointedOut);
        std::erase_if(runaways, [earliest](const SessionPtr& session) {
            return *startMomentOf(*session) < earliest;
        });
        if (runaways.empty()) return;
    }
    for (const SessionPtr& session : runaways)
        logLine("Session running since an earlier day: " + sessionTitle(*session) + ", started " +
                logDateText(session->startTime()));
    if (!services_.timePrompt) return;

    const OptDate lastQuit = momentFromText(services_.settings.textForKey(kLastQuitKey));
    const int dateFormat = services_.settings.getDateFormatSetting();
    bool stopped = false;
    for (std::size_t i = 0; i < runaways.size(); ++i) {
        const SessionPtr& session = runaways[i];
        const Date start = *startMomentOf(*session);
        TimeQuestion question;
        question.title = text("runawaySession");
        if (runaways.size() > 1)
            question.title +=
                " " + withArguments(text("runawayCount"),
                                    {std::to_string(i + 1), std::to_string(runaways.size())});
        question.message = withArguments(text("runawaySessionMsg"),
                                         {sessionTitle(*session, services_.strings),
                                          dayText(start, dateFormat), timeOfDayText(start)});
        // The time it last quit is the likely end, when it falls within the day a typed time can
        // name.
        if (lastQuit && *lastQuit > start && *lastQuit < start + 86400.0 && *lastQuit <= now) {
            question.prefill = timeOfDayText(*lastQuit);
            question.message +=
                "\n\n" + withArguments(text("runawayLastQuit"),
                                       {dayText(*lastQuit, dateFormat), question.prefill});
        }
        question.fieldLabel = text("runawayStoppedAt");
        question.acceptTitle = text("sStopItThen");
        question.declineTitle = text("sKeepItRunning");
        if (i + 1 < runaways.size()) question.declineAllTitle = text("sKeepAllRunning");
        question.problemWith = [this, start, now](const std::string& typed) -> std::string {
            const std::optional<int> time = typedTimeOfDay(typed);
            if (!time) return withArguments(text("runawayBadTime"), {typed});
            if (endOnItsDay(start, *time) > now)
                return withArguments(text("runawayFutureTime"), {typed});
            return {};
        };

        const TimeAnswer answer = services_.timePrompt->askTime(question);
        // Quit meanwhile (by a signal): unanswered, so asked again at the next start.
        if (terminating_) return;
        if (answer.kind == TimeAnswer::Kind::Accepted) {
            const std::optional<int> time = typedTimeOfDay(answer.typed);
            if (!time || !isRunning(session)) continue;
            const Date end = endOnItsDay(start, *time);
            if (end > now) continue;
            endSessionAt(session, end);
            stopped = true;
        } else if (answer.kind == TimeAnswer::Kind::DeclinedAll) {
            break;
        }
    }
    services_.settings.writeSettings(kRunawaysPointedOutKey, momentText(now));
    if (!stopped) return;
    postDataAdded();
    reload(outlets_.sessionsView);
    reload(outlets_.allSessionsView);
}

}  // namespace billable
