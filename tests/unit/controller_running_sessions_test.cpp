// The state of a session's clock as the tables show it, the list of running sessions, stopping
// them, the question a quit asks while one runs, and the sessions left running on an earlier day.
#include <gtest/gtest.h>

#include <limits>

#include "controller/controller_text.h"
#include "controller/session_clock_state.h"
#include "controller/typed_time.h"
#include "format/keyed_archive.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

using test::text;

// The tests run with TZ=UTC.
const Date kDay = 818640000.0;  // 2026-12-11 00:00:00
// One day before kDay, for sessions left running overnight.
const Date kYesterday = kDay - 86400.0;
const Date kHour = 3600.0;
// Stamps of older files: a time of day on one fixed day (here 1970-01-01).
const Date kFixedDay = -978307200.0;

// The controller is held by pointer because restart() starts the app again and the new controller
// replaces the old one.
class RunningSessions : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController* c = &app.start();

    // made_ gives each session its own identifier S1, S2 and so on. Project P1 shown as Roof and
    // client Acme match what startedNow() creates.
    SessionPtr session(OptDate start, OptDate end, Date day = kDay, const char* project = "Roof") {
        SessionPtr s = makeSession(c->recordContext(), std::string("P1"), start, end,
                                   std::string("S") + std::to_string(++made_));
        s->setSessionDate(day);
        s->setProjectName(std::string(project));
        s->setClientName(std::string("Acme"));
        return s;
    }
    // A session of this run, started by a clock press at the clock's time.
    SessionPtr startedNow() {
        // The project list is replaced with one project and that row is selected, so addSession
        // adds a session for it. Selecting the new last row makes startClockTimer start that
        // session.
        c->setProjects({makeProject(c->recordContext(), "P1", "Roof", "Acme")});
        app.projectsView.selectRow(0);
        c->addSession();
        app.sessionsView.selectRow(static_cast<int>(c->arrSessions().size()) - 1);
        c->startClockTimer();
        return c->arrSessions().back();
    }
    // Quits (saving everything) at `quitAt` and starts again at `startAt`, as a person does.
    void restart(Date quitAt, Date startAt) {
        // The clock is set before each step, so the quit stamp and the new start see exactly the
        // given times.
        app.clock.set(quitAt);
        app.terminate();
        app.clock.set(startAt);
        c = &app.start();
    }
    // The end times of the sessions on disk, as the next start reads them.
    std::vector<OptDate> storedEnds() {
        // A missing file counts as no sessions and gives an empty list.
        std::vector<OptDate> ends;
        for (const SessionPtr& stored : app.sessionsOnDisk().value_or(SessionList{}))
            ends.push_back(stored->endTime());
        return ends;
    }

private:
    int made_ = 0;
};

// ---- the state each row shows

struct StateCase {
    const char* name;
    OptDate start, end;
    Date day;
    ClockState state;
    // Empty where the state shows no duration; text is what the state cell reads.
    std::optional<std::int64_t> seconds;
    const char* text;
};

// Names each parameterised case after its name field in test output.
void PrintTo(const StateCase& tc, std::ostream* os) {
    *os << tc.name;
}

class ClockStates : public RunningSessions, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ClockStates, EachRowAnswersItsStateAndSeconds) {
    const StateCase& tc = GetParam();
    // The clock stands at 10:00:00.7, so the checks show that fractions of a second are cut:
    // 3912.7 seconds running shows as 3912.
    app.clock.set(kDay + 10 * kHour + 0.7);
    const SessionPtr s = session(tc.start, tc.end, tc.day);
    EXPECT_EQ(clockStateOf(*s), tc.state);
    EXPECT_EQ(shownSecondsOf(*s, app.clock.now()), tc.seconds);
    EXPECT_EQ(clockStateText(tc.state, tc.seconds), tc.text);

    // Both session tables answer the computed cells; nothing is stored under their names.
    c->setStoredSessions({s});
    app.selectTab(Tab::AllSessions);
    // clockState answers the enum's integer, and sessionDuration answers whole seconds as a number
    // or an empty Value when there is none.
    EXPECT_EQ(c->objectValueForTableColumn(app.allSessionsView, {"clockState"}, 0),
              Value::number(static_cast<int>(tc.state)));
    EXPECT_EQ(c->objectValueForTableColumn(app.allSessionsView, {"sessionDuration"}, 0),
              tc.seconds ? Value::number(static_cast<double>(*tc.seconds)) : Value());
}

// An end without a start still counts as not started. Running from 09:00 yesterday until 10:00
// today shows 25:00:00, so hours do not wrap at 24. A fixed-day end before its start gives a
// negative length: 1:00 minus 23:00 is -79200 seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockStates,
    ::testing::Values(
        StateCase{"not_started", {}, {}, kDay, ClockState::NotStarted, {}, "Not started"},
        StateCase{
            "an_end_without_a_start", {}, kDay, kDay, ClockState::NotStarted, {}, "Not started"},
        StateCase{"running",
                  kDay + 10 * kHour - 3912,
                  {},
                  kDay,
                  ClockState::Running,
                  3912,
                  "Running, 1:05:12"},
        StateCase{"running_since_yesterday",
                  kYesterday + 9 * kHour,
                  {},
                  kYesterday,
                  ClockState::Running,
                  25 * 3600,
                  "Running, 25:00:00"},
        StateCase{"finished", kDay + 8 * kHour, kDay + 8.75 * kHour, kDay, ClockState::Finished,
                  2700, "Finished, 0:45:00"},
        StateCase{"finished_fraction_cut", kDay, kDay + 59.9, kDay, ClockState::Finished, 59,
                  "Finished, 0:00:59"},
        // A time of day on a fixed day runs from that time on the session's Date.
        StateCase{"fixed_day_stamp_running",
                  kFixedDay + 9 * kHour,
                  {},
                  kDay,
                  ClockState::Running,
                  3600,
                  "Running, 1:00:00"},
        // Its length is end minus start, as the project totals count it.
        StateCase{"fixed_day_stamps_past_midnight", kFixedDay + 23 * kHour, kFixedDay + kHour, kDay,
                  ClockState::Finished, -79200, "Finished, -22:00:00"}));

// The sign goes before the hours, and even the most negative int64 prints with its full magnitude.
TEST(ClockText, HoursWithoutLimitAndTwoDigitMinutesAndSeconds) {
    EXPECT_EQ(clockText(0), "0:00:00");
    EXPECT_EQ(clockText(3912), "1:05:12");
    EXPECT_EQ(clockText(93600), "26:00:00");
    EXPECT_EQ(clockText(-300), "-0:05:00");
    EXPECT_EQ(clockText(std::numeric_limits<std::int64_t>::min()), "-2562047788015215:30:08");
}

// Accepted forms: H:MM or H:MM:SS with one or two hour digits, a dot in place of the colon, and
// spaces around. Rejected: fields out of range, one-digit minutes, extra parts, signs, suffixes,
// commas and words.
TEST(TypedTimeOfDay, ReadsTheFormsAPersonTypesAndNothingElse) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"9:15", 9 * 3600 + 15 * 60},
        {"09:15", 9 * 3600 + 15 * 60},
        {"9:15:30", 9 * 3600 + 15 * 60 + 30},
        {"17:30:00", 17 * 3600 + 30 * 60},
        {"10.45", 10 * 3600 + 45 * 60},
        {" 0:00 ", 0},
        {"23:59:59", 86399},
        {"", std::nullopt},
        {"9", std::nullopt},
        {"24:00", std::nullopt},
        {"9:60", std::nullopt},
        {"9:15:60", std::nullopt},
        {"9:5", std::nullopt},
        {"123:15", std::nullopt},
        {"9:15:30:10", std::nullopt},
        {"-1:00", std::nullopt},
        {"9:15 pm", std::nullopt},
        {"9,15", std::nullopt},
        {"nine", std::nullopt},
    };
    // The typed text is streamed on failure so the failing case is named.
    for (const auto& [typed, seconds] : cases) EXPECT_EQ(typedTimeOfDay(typed), seconds) << typed;
}

// ---- a press on a finished session

TEST_F(RunningSessions, APressOnAFinishedSessionMovesItsEndOnlyAfterYes) {
    app.clock.set(kDay + 9 * kHour);
    const SessionPtr s = startedNow();
    app.clock.advance(kHour);
    // The session started at 09:00, so it ends at 10:00.
    c->startClockTimer();  // running to finished: no question
    EXPECT_TRUE(app.alerts.shown().empty());
    const OptDate end = s->endTime();

    // Ten minutes later a press on the now finished session asks whether to move its end.
    app.clock.advance(600);
    // Answer 0 leaves the end unchanged; answer 1 below moves it.
    app.alerts.queueAnswer(0);
    app.log.clear();
    c->startClockTimer();
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    const AlertRecord& asked = app.alerts.shown()[0];
    EXPECT_EQ(asked.title, text("moveSessionEnd"));
    // The message shows the current end, 10:00:00, and the length, 1:00:00.
    EXPECT_NE(asked.message.find("10:00:00"), std::string::npos) << asked.message;
    EXPECT_NE(asked.message.find("1:00:00"), std::string::npos) << asked.message;
    EXPECT_EQ(asked.first, "Yes");
    EXPECT_EQ(asked.second, "No");
    EXPECT_EQ(asked.style.defaultAnswer, 0);
    EXPECT_EQ(asked.style.kind, AlertKind::Question);
    EXPECT_EQ(s->endTime(), end);
    // A declined move saves nothing.
    EXPECT_EQ(app.log.count("File Saved, saved Sessions = 1"), 0);

    app.alerts.queueAnswer(1);
    c->startClockTimer();
    // The end moves to the press time, 10:10:00, and is saved to disk at once.
    EXPECT_EQ(s->endTime(), kDay + 10 * kHour + 600);
    EXPECT_EQ(storedEnds(), std::vector<OptDate>{kDay + 10 * kHour + 600});
}

// ---- the list of running sessions

TEST_F(RunningSessions, TheRunningListFollowsEveryChangeLatestStartFirst) {
    app.clock.set(kDay + 10 * kHour);
    const SessionPtr finished = session(kDay + kHour, kDay + 2 * kHour);
    const SessionPtr early = session(kDay + 8 * kHour, {});
    const SessionPtr unstarted = session({}, {});
    const SessionPtr later = session(kDay + 9 * kHour, {});
    c->setStoredSessions({finished, early, unstarted, later});
    // Only started sessions without an end are listed, latest start first: later (09:00) before
    // early (08:00).
    EXPECT_EQ(c->runningSessions(), (SessionList{later, early}));

    const SessionPtr pressed = startedNow();
    // The session pressed at 10:00 is now the latest start.
    EXPECT_EQ(c->runningSessions(), (SessionList{pressed, later, early}));

    // Cell edits: an end typed on the all-sessions tab stops one, an earlier start moves another.
    app.selectTab(Tab::AllSessions);
    // All-sessions row 1 is early; an end at 08:30 stops it.
    c->setObjectValueForTableColumn(app.allSessionsView, Value::date(kDay + 8.5 * kHour),
                                    {"endTime"}, 1);
    app.selectTab(Tab::Sessions);
    // Row 0 of this run's table is pressed; moving its start to 07:00 puts it after later (09:00).
    c->setObjectValueForTableColumn(app.sessionsView, Value::date(kDay + 7 * kHour), {"startTime"},
                                    0);
    EXPECT_EQ(c->runningSessions(), (SessionList{later, pressed}));

    app.clock.advance(1);
    // The quick timer starts at 10:00:01, so its session goes first.
    c->quickTimerStart();
    const SessionPtr quick = c->arrSessions().back();
    EXPECT_EQ(c->runningSessions(), (SessionList{quick, later, pressed}));

    // Deleting a stored session takes it off the list; a session of this run no longer stored
    // joins no list when its clock starts.
    app.projectsView.selectRow(0);
    c->addSession();
    const SessionPtr unstored = c->arrSessions().back();
    app.selectTab(Tab::AllSessions);
    // The stored order is finished, early, unstarted, later, pressed, quick, unstored, so rows 3
    // and 6 are later and unstored.
    app.allSessionsView.selectRowIndexes({3, 6}, false);  // `later` and `unstored`
    c->deleteStoredSession();
    app.selectTab(Tab::Sessions);
    app.sessionsView.selectRow(2);
    // In this run's list unstored is row 2, after pressed and quick; its clock starts, but it
    // stays off the running list.
    c->startClockTimer();
    EXPECT_TRUE(unstored->startTime());
    EXPECT_EQ(c->runningSessions(), (SessionList{quick, pressed}));
}

TEST_F(RunningSessions, StoppingEndsTheLatestStartedNowAndSaves) {
    app.clock.set(kDay + 10 * kHour);
    // With nothing running, a stop only beeps.
    c->stopRunningSession();
    EXPECT_EQ(app.alerts.beeps(), 1);

    const SessionPtr older = session(kYesterday + 9 * kHour, {}, kYesterday);
    // An older file's stamp: its end is written in the same form.
    const SessionPtr fixedDay = session(kFixedDay + 9.5 * kHour, {}, kDay);
    c->setStoredSessions({older, fixedDay});
    // The 0.6 s fraction is dropped from the end that is written.
    app.clock.set(kDay + 11 * kHour + 0.6);
    // The fixed-day stamp counts as today at 09:30, later than older's start yesterday at 09:00,
    // so fixedDay is the one stopped.
    c->stopRunningSession();
    EXPECT_EQ(fixedDay->endTime(), kFixedDay + 11 * kHour);
    EXPECT_EQ(c->runningSessions(), SessionList{older});
    // The ends on disk follow the stored order; older is still open.
    EXPECT_EQ(storedEnds(), (std::vector<OptDate>{std::nullopt, kFixedDay + 11 * kHour}));

    // stopSession ends the given session at now, as an ordinary stamp with the fraction cut.
    c->stopSession(older);
    EXPECT_EQ(older->endTime(), kDay + 11 * kHour);
    EXPECT_TRUE(c->runningSessions().empty());
    EXPECT_EQ(storedEnds(), (std::vector<OptDate>{kDay + 11 * kHour, kFixedDay + 11 * kHour}));
}

// ---- quitting while a session runs

struct QuitCase {
    const char* name;
    // The answer queued for the quit question; quits is whether the quit goes ahead, and stops is
    // whether the running sessions end.
    int answer;
    bool quits;
    bool stops;
};

void PrintTo(const QuitCase& tc, std::ostream* os) {
    *os << tc.name;
}

class QuitWhileRunning : public RunningSessions, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWhileRunning, AsksAboutThisRunsAndTodaysRunningSessions) {
    const QuitCase& tc = GetParam();
    // Left running by earlier runs: one since yesterday (asked about when this run started), one
    // since this morning.
    const SessionPtr sinceYesterday = session(kYesterday + 9 * kHour, {}, kYesterday, "Old");
    const SessionPtr sinceMorning = session(kDay + 8 * kHour, {}, kDay, "Morning");
    c->setStoredSessions({sinceYesterday, sinceMorning});
    app.clock.set(kDay + 9 * kHour);
    const SessionPtr ofThisRun = startedNow();
    // The quit comes at 10:00:00.5, one hour after this run's session started.
    app.clock.set(kDay + 10 * kHour + 0.5);

    app.alerts.queueAnswer(tc.answer);
    EXPECT_EQ(c->askAboutRunningSessionsBeforeQuitting(), tc.quits);

    ASSERT_EQ(app.alerts.shown().size(), 1u);
    const AlertRecord& asked = app.alerts.shown()[0];
    // The count is 2: this run's session and this morning's. The one since yesterday is not
    // counted.
    EXPECT_EQ(asked.title, withArguments(text("quitWhileRunningSeveral"), {"2"}));
    EXPECT_EQ(asked.first, text("sStopItNow"));
    EXPECT_EQ(asked.second, text("sLeaveItRunning"));
    EXPECT_EQ(asked.third, text("Cancel"));
    EXPECT_EQ(asked.style.kind, AlertKind::Question);
    // Each line of the message gives project, client, start time and elapsed time.
    EXPECT_NE(asked.message.find("Roof for Acme, running since 09:00:00 (1:00:00)"),
              std::string::npos)
        << asked.message;
    EXPECT_NE(asked.message.find("Morning"), std::string::npos);
    EXPECT_EQ(asked.message.find("Old"), std::string::npos);

    // Stopping ends both at 10:00 with the half second dropped; the other answers end neither.
    // Yesterday's session stays open whatever the answer.
    const OptDate stopped = tc.stops ? OptDate(kDay + 10 * kHour) : std::nullopt;
    EXPECT_EQ(ofThisRun->endTime(), stopped);
    EXPECT_EQ(sinceMorning->endTime(), stopped);
    EXPECT_FALSE(sinceYesterday->endTime());
}

// Answer 1 stops, 0 leaves the sessions running, and -1 cancels, so the quit does not go ahead.
INSTANTIATE_TEST_SUITE_P(Answers, QuitWhileRunning,
                         ::testing::Values(QuitCase{"stop_it_now", 1, true, true},
                                           QuitCase{"leave_it_running", 0, true, false},
                                           QuitCase{"cancel", -1, false, false}));

// Started at 23:00 yesterday and asked about at 00:30, so the message gives the date as well as
// the time, and 1:30:00 elapsed.
TEST_F(RunningSessions, ASessionOfThisRunStartedBeforeMidnightIsAskedAboutWithItsDay) {
    app.clock.set(kYesterday + 23 * kHour);
    startedNow();
    app.clock.set(kDay + 0.5 * kHour);
    app.alerts.queueAnswer(0);
    EXPECT_TRUE(c->askAboutRunningSessionsBeforeQuitting());
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    EXPECT_NE(app.alerts.shown()[0].message.find("since 12/10/2026 23:00:00 (1:30:00)"),
              std::string::npos)
        << app.alerts.shown()[0].message;
}

// Only a session of an earlier day runs, so no question is asked and the quit goes ahead.
TEST_F(RunningSessions, QuittingWithNothingOfTodayRunningAsksNothing) {
    c->setStoredSessions({session(kYesterday + 9 * kHour, {}, kYesterday)});
    app.clock.set(kDay + 10 * kHour);
    EXPECT_TRUE(c->askAboutRunningSessionsBeforeQuitting());
    EXPECT_TRUE(app.alerts.shown().empty());
}

TEST_F(RunningSessions, AQuitRemembersItsMomentAndKeepsTheOtherSettings) {
    // A setting written before the quit must survive the lastQuit write.
    SettingsFile settings(app.settingsPath(), app.log);
    ASSERT_TRUE(settings.writeSettings("dateFormat", "1"));
    app.clock.set(kDay + 17.5 * kHour + 0.9);
    app.terminate();
    // The quit moment is written in UTC ISO form with the 0.9 s fraction dropped.
    EXPECT_EQ(settings.textForKey("lastQuit"), "2026-12-11T17:30:00Z");
    EXPECT_EQ(settings.getDateFormatSetting(), 1);
}

// ---- sessions left running on an earlier day

TEST_F(RunningSessions, ALeftRunningSessionIsStoppedOnlyAtATimeThePersonAccepts) {
    // Yesterday's session is a runaway; today's, started at 08:00, is not.
    c->setStoredSessions({session(kYesterday + 9 * kHour, {}, kYesterday),
                          session(kDay + 8 * kHour, {}, kDay, "Today's")});
    // The quit was yesterday at 17:30 and the new start is today at 08:15.
    restart(kYesterday + 17.5 * kHour, kDay + 8.25 * kHour);
    // Unreadable text and a time still in the future are each reported as a problem and asked
    // again. 18:15 comes after the 09:00 start, so it ends the session on yesterday's date.
    app.timePrompt.queueTyped("half past six");
    app.timePrompt.queueTyped("8:30");  // before its start: this morning, which has not come yet
    app.timePrompt.queueTyped("18:15");
    c->windowDidShow();

    ASSERT_EQ(app.timePrompt.asked().size(), 1u);  // today's session is no runaway
    const TimeQuestion& asked = app.timePrompt.asked()[0];
    EXPECT_EQ(asked.title, text("runawaySession"));
    // The last quit time is offered as the stop time.
    EXPECT_EQ(asked.prefill, "17:30:00");
    EXPECT_NE(asked.message.find("Roof for Acme has been running since 12/10/2026 at 09:00:00"),
              std::string::npos)
        << asked.message;
    EXPECT_EQ(asked.acceptTitle, text("sStopItThen"));
    EXPECT_EQ(asked.declineTitle, text("sKeepItRunning"));
    // A single runaway gets no keep-all button.
    EXPECT_FALSE(asked.declineAllTitle);
    ASSERT_EQ(app.timePrompt.problems().size(), 2u);
    EXPECT_NE(app.timePrompt.problems()[0].find("half past six"), std::string::npos);
    EXPECT_NE(app.timePrompt.problems()[1].find("8:30"), std::string::npos);

    const SessionPtr stopped = c->storedSessions()[0];
    EXPECT_EQ(stopped->endTime(), kYesterday + 18.25 * kHour);
    EXPECT_EQ(c->runningSessions().size(), 1u);
    // The accepted end is saved to disk at once.
    EXPECT_EQ(storedEnds(), (std::vector<OptDate>{kYesterday + 18.25 * kHour, std::nullopt}));
}

TEST_F(RunningSessions, KeptRunningItIsNotAskedAboutAgainButANewRunawayIs) {
    // It started yesterday at 22:00, after the 12:00 quit below.
    c->setStoredSessions({session(kYesterday + 22 * kHour, {}, kYesterday)});
    // Quit before it started: nothing to prefill.
    restart(kYesterday + 12 * kHour, kDay + 9 * kHour);
    // Declining keeps the session running.
    app.timePrompt.queueDecline();
    c->windowDidShow();
    ASSERT_EQ(app.timePrompt.asked().size(), 1u);
    EXPECT_EQ(app.timePrompt.asked()[0].prefill, "");
    EXPECT_TRUE(c->runningSessions()[0]->startTime());
    EXPECT_FALSE(c->runningSessions()[0]->endTime());

    // A later start on the same day does not ask about the declined session again.
    restart(kDay + 12 * kHour, kDay + 13 * kHour);
    c->windowDidShow();
    EXPECT_EQ(app.timePrompt.asked().size(), 1u);

    // The next day, a session of that day left running is asked about; the kept one is not.
    c->setStoredSessions({c->storedSessions()[0], session(kDay + 14 * kHour, {}, kDay, "New")});
    restart(kDay + 20 * kHour, kDay + 86400 + 9 * kHour);
    // 01:30 is before the 14:00 start, so it falls on the next morning, which has already passed
    // at 09:00, and is accepted.
    app.timePrompt.queueTyped("1:30");  // before its start: the next morning
    c->windowDidShow();
    ASSERT_EQ(app.timePrompt.asked().size(), 2u);
    EXPECT_NE(app.timePrompt.asked()[1].message.find("New"), std::string::npos);
    // The prefill is the last quit, 20:00:00.
    EXPECT_EQ(app.timePrompt.asked()[1].prefill, "20:00:00");
    EXPECT_EQ(c->storedSessions()[1]->endTime(), kDay + 86400 + 1.5 * kHour);
    // The session kept earlier is still running.
    EXPECT_FALSE(c->storedSessions()[0]->endTime());
}

TEST_F(RunningSessions, AQuitWhileAskingLeavesTheQuestionForTheNextStart) {
    c->setStoredSessions({session(kYesterday + 9 * kHour, {}, kYesterday)});
    restart(kYesterday + 20 * kHour, kDay + 9 * kHour);
    // The prompt runs terminate while it is open, as a quit during the question would.
    app.timePrompt.setWhileAsking([this] { app.terminate(); });
    c->windowDidShow();
    ASSERT_EQ(app.timePrompt.asked().size(), 1u);

    // Cleared so that the second prompt runs without quitting.
    app.timePrompt.setWhileAsking({});
    restart(kDay + 9 * kHour, kDay + 9.5 * kHour);
    app.timePrompt.queueDecline();
    c->windowDidShow();
    EXPECT_EQ(app.timePrompt.asked().size(), 2u);
}

// Starts at 08:00, fixed-day 09:00 and 10:00 yesterday, so they are asked in the order Third,
// Second, First.
TEST_F(RunningSessions, SeveralRunawaysAreAskedInTurnUntilAllAreKept) {
    c->setStoredSessions({session(kYesterday + 8 * kHour, {}, kYesterday, "First"),
                          session(kFixedDay + 9 * kHour, {}, kYesterday, "Second"),
                          session(kYesterday + 10 * kHour, {}, kYesterday, "Third")});
    restart(kYesterday + 20 * kHour, kDay + 9 * kHour);
    // 12:00 stops Third; the decline with true then keeps all the rest, so First is never asked.
    app.timePrompt.queueTyped("12:00");
    app.timePrompt.queueDecline(true);
    c->windowDidShow();

    ASSERT_EQ(app.timePrompt.asked().size(), 2u);  // the latest started first
    EXPECT_NE(app.timePrompt.asked()[0].message.find("Third"), std::string::npos);
    // The title shows the session's position out of the three.
    EXPECT_NE(app.timePrompt.asked()[0].title.find("(1 of 3)"), std::string::npos);
    EXPECT_EQ(app.timePrompt.asked()[0].declineAllTitle, text("sKeepAllRunning"));
    EXPECT_NE(app.timePrompt.asked()[1].message.find("Second"), std::string::npos);
    const SessionList& stored = c->storedSessions();
    // Third, stored last, ends at 12:00 yesterday; the other two keep running.
    EXPECT_EQ(stored[2]->endTime(), kYesterday + 12 * kHour);
    EXPECT_FALSE(stored[1]->endTime());
    EXPECT_FALSE(stored[0]->endTime());
    EXPECT_EQ(c->runningSessions().size(), 2u);
}

TEST_F(RunningSessions, AnOlderFilesStampIsStoppedInItsOwnForm) {
    // A fixed-day stamp at 09:00 on a session dated yesterday.
    c->setStoredSessions({session(kFixedDay + 9 * kHour, {}, kYesterday)});
    restart(kYesterday + 20 * kHour, kDay + 9 * kHour);
    app.timePrompt.queueTyped("12:00");
    c->windowDidShow();
    const SessionPtr stopped = c->storedSessions()[0];
    // The typed 12:00 is written on the fixed day, like the start, so the shown length is three
    // hours.
    EXPECT_EQ(stopped->endTime(), kFixedDay + 12 * kHour);
    EXPECT_EQ(shownSecondsOf(*stopped, app.clock.now()), 3 * 3600);
}

}  // namespace
}  // namespace billable
