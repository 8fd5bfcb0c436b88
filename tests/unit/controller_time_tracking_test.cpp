/*
 * Tests starting and timing sessions through the controller: adding a session for the selected
 * project, pressing the clock button, starting a quick timer, and attaching quick-timer sessions
 * to projects by their client and project names. Tests set the headless clock, random source and
 * table selections first, then call a controller action. Afterwards they read the session objects,
 * the recorded alerts and beeps, and the app log, whose save lines count how often the file was
 * written.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "platform/strings_table.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

using test::text;

const Date kTenOClock = 818676000.0;  // 2026-12-11 10:00:00 UTC

// Each test gets a fresh headless app in its own temporary folder. `app` is declared before `c`
// because `c` binds to the controller that `app.start()` returns.
class ControllerTimeTracking : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();

    // A project "Roof" of client "Acme", selected in the projects table.
    void selectProject(const char* projectID = "P1") {
        // The selected project is in row 1, not row 0, so a session that took the first project
        // would show up as a wrong reference.
        c.setProjects({makeProject(c.recordContext(), "P0", "Other", "Acme"),
                       makeProject(c.recordContext(), projectID, "Roof", "Acme")});
        app.projectsView.selectRow(1);
    }
    // Adds a session and selects its row, the last one, so that clock presses act on it.
    SessionPtr addSelectedSession() {
        c.addSession();
        app.sessionsView.selectRow(static_cast<int>(c.arrSessions().size()) - 1);
        return c.arrSessions().back();
    }
};

TEST_F(ControllerTimeTracking, AddingASessionWithoutAProjectOnlyShowsTheAlert) {
    c.addSession();
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    EXPECT_EQ(app.alerts.shown()[0].title, text("selProject"));
    EXPECT_EQ(app.alerts.shown()[0].message, text("selProjSession"));
    EXPECT_EQ(app.alerts.shown()[0].first, text("sOK"));
    // The alert offers a single button; there is no second one.
    EXPECT_FALSE(app.alerts.shown()[0].second);
    EXPECT_TRUE(c.arrSessions().empty());
    EXPECT_TRUE(c.storedSessions().empty());
}

// Log lines from selecting the project are cleared first, so the counts below cover only the add.
TEST_F(ControllerTimeTracking, AnAddedSessionJoinsBothListsWithItsButtonsAndIsSaved) {
    selectProject();
    app.log.clear();
    c.addSession();

    ASSERT_EQ(c.arrSessions().size(), 1u);
    const SessionPtr& session = c.arrSessions().back();
    EXPECT_EQ(c.storedSessions().back(), session);
    EXPECT_EQ(c.selSessions().back(), session);
    EXPECT_EQ(session->projectIDref(), "P1");
    EXPECT_EQ(session->projectName(), "Roof");
    EXPECT_EQ(session->clientName(), "Acme");
    // The new session has an identifier but no start stamp until the clock is pressed.
    EXPECT_TRUE(session->sessionID());
    EXPECT_FALSE(session->startTime());
    EXPECT_EQ(app.tabView.selectedIndex(), 2);
    EXPECT_EQ(app.log.count("Sessions count = 1"), 1);
    // Exact counts, so a save dropped or added anywhere in adding a session makes the test fail.
    EXPECT_EQ(app.log.count("File Saved, saved Sessions = 1"), 4);

    ASSERT_TRUE(app.sessionsView.dataCell("startClock"));
    EXPECT_EQ(*app.sessionsView.dataCell("startClock"),
              (ButtonCell{"Set", "startClockTimer:", 7, 8}));
    ASSERT_TRUE(app.sessionsView.dataCell("textNotes"));
    EXPECT_EQ(*app.sessionsView.dataCell("textNotes"),
              (ButtonCell{text("notesButtonLabel"), "raiseNotesWindow:", 0, 8}));
}

TEST_F(ControllerTimeTracking, ANewSessionNeverTakesAStoredOrCurrentSessionIdentifier) {
    app.clock.set(kTenOClock);
    c.setStoredSessions({makeSession(c.recordContext(), "P0", 0.0, 1.0, "10")});
    selectProject();
    // The random source is scripted: the first draw gives the stored "10", so the controller must
    // draw again and take "20".
    app.random.queue({0, 0, 0, 1, 0, 0});  // "10" is taken, "20" is not
    c.addSession();
    EXPECT_EQ(c.arrSessions()[0]->sessionID(), "20");
    // Now "10" is stored and "20" belongs to this run, so the controller has to reach "30" for the
    // quick timer's session.
    app.random.queue({0, 0, 0, 1, 0, 0, 2, 0, 0});
    c.quickTimerStart();
    EXPECT_EQ(c.arrSessions()[1]->sessionID(), "30");
}

TEST_F(ControllerTimeTracking, ThreePressesLeaveTheFirstInStartAndTheThirdInEnd) {
    selectProject();
    const SessionPtr session = addSelectedSession();
    // Fractions are left on the moments to show they are dropped. The first press sets the start,
    // the second the end, and the third overwrites the end.
    const std::vector<Date> presses = {kTenOClock + 0.7, kTenOClock + 30.2, kTenOClock + 95.9};
    for (const Date moment : presses) {
        app.clock.set(moment);
        app.log.clear();
        c.startClockTimer();
        // Each press saves the file the same number of times and logs the button state last.
        EXPECT_EQ(app.log.count("File Saved, saved Sessions = 1"), 4);
        EXPECT_EQ(app.log.lines().back(), "Button State = 0");
    }
    // Whole seconds of the moment itself, date included.
    EXPECT_EQ(session->startTime(), kTenOClock);
    EXPECT_EQ(session->endTime(), kTenOClock + 95);
    EXPECT_EQ(app.alerts.beeps(), 0);
}

TEST_F(ControllerTimeTracking, APressWithoutAValidRowOnlyBeeps) {
    selectProject();
    const SessionPtr session = addSelectedSession();
    // Two invalid rows: none selected, and row 1, past the single session.
    for (const int row : {-1, 1}) {
        if (row < 0)
            app.sessionsView.deselectAll();
        else
            app.sessionsView.selectRow(row);
        app.log.clear();
        c.startClockTimer();
        // An empty log means no save happened and no button state was written.
        EXPECT_TRUE(app.log.lines().empty()) << row;  // nothing saved
    }
    EXPECT_EQ(app.alerts.beeps(), 2);
    EXPECT_FALSE(session->startTime());
}

TEST_F(ControllerTimeTracking, ASessionRunningPastMidnightCountsItsRealLength) {
    selectProject();
    const SessionPtr session = addSelectedSession();
    app.clock.set(818722800.0);  // 23:00:00
    // The same press sent as an action by its selector string, as a button in the table would send
    // it.
    c.sendAction("startClockTimer:");
    EXPECT_EQ(c.runningSessions(), SessionList{session});
    // The 0.4 second is dropped, leaving exactly 2 × 3600 seconds after the start.
    app.clock.set(818722800.0 + 2 * 3600 + 0.4);  // 01:00:00 the next morning
    c.sendAction("startClockTimer:");
    EXPECT_TRUE(c.runningSessions().empty());

    app.selectTab(Tab::Projects);
    // Row 1 is project P1, which the session belongs to.
    EXPECT_EQ(c.arrProjects()[1]->totalTime(), "2:0:0");
}

TEST_F(ControllerTimeTracking, AQuickTimerStartsASessionOfNoProject) {
    app.clock.set(kTenOClock + 12.75);
    // The quick timer starts from any tab; here tab 0 is in front and the tab view moves to index
    // 2.
    app.tabView.forceSelectedIndex(0);
    app.log.clear();
    c.quickTimerStart();

    ASSERT_EQ(c.arrSessions().size(), 1u);
    const SessionPtr& session = c.arrSessions()[0];
    EXPECT_EQ(c.storedSessions().back(), session);
    EXPECT_EQ(session->projectName(), "");
    EXPECT_EQ(session->clientName(), "");
    EXPECT_FALSE(session->projectIDref());
    // 12.75 seconds past the hour is stored as 12.
    EXPECT_EQ(session->startTime(), kTenOClock + 12);  // made like a clock stamp
    EXPECT_FALSE(session->endTime());
    EXPECT_EQ(app.tabView.selectedIndex(), 2);
    EXPECT_EQ(app.log.count("Sessions count = 1"), 1);
    EXPECT_EQ(c.runningSessions(), SessionList{session});
}

class QuickTimerAttach : public ControllerTimeTracking {
protected:
    // Starts a quick timer and then writes the names into it, as if typed into its row. The
    // session has no project reference until a pass attaches it.
    SessionPtr quickSession(const char* client, const char* project) {
        c.quickTimerStart();
        const SessionPtr session = c.arrSessions().back();
        session->setClientName(std::string(client));
        session->setProjectName(std::string(project));
        return session;
    }
};

TEST_F(QuickTimerAttach, AttachesToTheFirstProjectMatchingBothNames) {
    // A has the right project name but the wrong client, D matches as fully as B does, and C is a
    // Wall. Only B, the first full match, may be chosen.
    c.setProjects({makeProject(c.recordContext(), "A", "Roof", "Bolt"),
                   makeProject(c.recordContext(), "B", "Roof", "Acme"),
                   makeProject(c.recordContext(), "C", "Wall", "Acme"),
                   makeProject(c.recordContext(), "D", "Roof", "Acme")});
    const SessionPtr matched = quickSession("Acme", "Roof");
    const SessionPtr unmatched = quickSession("Acme", "Door");
    app.clock.set(kTenOClock + 5);
    // Pressing the clock on row 0 gives the matched session an end stamp before the pass, which
    // the log line then records.
    app.sessionsView.selectRow(0);
    c.startClockTimer();
    app.log.clear();

    c.promptQTchange();

    EXPECT_EQ(matched->projectIDref(), "B");
    EXPECT_FALSE(unmatched->projectIDref());
    // storedSessions()[0] is the matched session itself, so attaching changes both lists at once.
    EXPECT_EQ(c.storedSessions()[0]->projectIDref(), "B");  // the same object
    // The single log line is the matched session's end stamp. The unmatched session logs nothing.
    EXPECT_EQ(app.log.lines(),
              std::vector<std::string>({"QT session end time 2026-12-11 10:00:05 +0000"}));
    // The session left unattached is named, once, after the pass.
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    EXPECT_EQ(app.alerts.shown()[0].title, text("qtNoMatch"));

    // Attached for good: later passes change nothing and log nothing.
    matched->setProjectName(std::string("Renamed"));
    app.log.clear();
    c.promptQTchange();
    EXPECT_EQ(matched->projectIDref(), "B");
    EXPECT_TRUE(app.log.lines().empty());
}

// Absent is not a name: a session without names matches no project, not even one whose names
// are absent too (and it is not empty either, so no alert).
TEST_F(QuickTimerAttach, AbsentNamesMatchNothing) {
    // Project A lacks both names and project B lacks its project name. Neither may match a session
    // whose names are absent.
    c.setProjects({makeProject(c.recordContext(), "A", std::nullopt, std::nullopt),
                   makeProject(c.recordContext(), "B", std::nullopt, std::string("Acme"))});
    const SessionPtr session = quickSession("Acme", "Roof");
    session->setClientName(std::nullopt);
    session->setProjectName(std::nullopt);
    c.promptQTchange();
    EXPECT_FALSE(session->projectIDref());
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    EXPECT_EQ(app.alerts.shown()[0].title, text("qtNoMatch"));
}

// Names that match no project are told once per pass, after it: each unattached session by its
// row, with the name that matched nothing (the client's, or the project's among that client's).
TEST_F(QuickTimerAttach, NamesThatMatchNoProjectAreToldOncePerPass) {
    c.setProjects({makeProject(c.recordContext(), "B", "Roof", "Acme"),
                   makeProject(c.recordContext(), "C", "Wall", "Bolt")});
    // Rows are numbered from 1 in the order the sessions were started.
    quickSession("Acme", "Roof");   // row 1: attached
    quickSession("Acme", "Wall");   // row 2: Acme has no Wall (Bolt has)
    quickSession("", "Roof");       // row 3: the empty-name alert, not a mismatch
    quickSession("Acmee", "Roof");  // row 4: no project of any client called Acmee
    app.log.clear();

    c.promptQTchange();

    ASSERT_EQ(app.alerts.shown().size(), 2u);
    // The empty-name alert comes first and the list of mismatches after it, in one alert covering
    // both unmatched rows.
    EXPECT_EQ(app.alerts.shown()[0].title, text("saveSess"));
    const AlertRecord& told = app.alerts.shown()[1];
    EXPECT_EQ(told.title, text("qtNoMatch"));
    EXPECT_EQ(told.first, text("sOK"));
    EXPECT_FALSE(told.second);
    const std::string lines =
        "Row 2: “Acme” has no project called “Wall”.\n"
        "Row 4: no project belongs to a client called “Acmee”.";
    // Looked for as a substring, so any text the alert puts before or after these lines does not
    // matter.
    EXPECT_NE(told.message.find(lines), std::string::npos) << told.message;
    EXPECT_EQ(told.message.find("Row 1"), std::string::npos);
    EXPECT_EQ(c.arrSessions()[0]->projectIDref(), "B");
}

TEST_F(QuickTimerAttach, EverySessionWithAnEmptyNameGetsItsOwnAlert) {
    c.setProjects({makeProject(c.recordContext(), "B", "Roof", "Acme")});
    quickSession("", "Roof");
    quickSession("Acme", "");
    const SessionPtr attachable = quickSession("Acme", "Roof");
    app.projectsView.selectRow(0);
    // This session already has project P-row 0's reference from being added; only its client name
    // is blanked.
    addSelectedSession()->setClientName(std::string(""));  // belongs to a project all the same

    app.tabView.forceSelectedIndex(1);
    // With index 1 in front, the pass does nothing: no alert, and the attachable session stays
    // unattached.
    c.promptQTchange();  // only while the sessions tab is in front
    EXPECT_TRUE(app.alerts.shown().empty());
    EXPECT_FALSE(attachable->projectIDref());

    app.tabView.forceSelectedIndex(2);
    app.log.clear();
    c.promptQTchange();
    ASSERT_EQ(app.alerts.shown().size(), 3u);
    EXPECT_EQ(app.alerts.shown()[0].title, text("saveSess"));
    EXPECT_EQ(app.alerts.shown()[0].message, text("saveSessMsg"));
    EXPECT_EQ(app.alerts.shown()[0].first, text("sOK"));
    EXPECT_EQ(attachable->projectIDref(), "B");
    // The attached session has no end stamp, so its log line prints the absent value.
    EXPECT_EQ(app.log.count("QT session end time (null)"), 1);
}

}  // namespace
}  // namespace billable
