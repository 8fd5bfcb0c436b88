/*
 * Tests how the controller totals each project's stored sessions, lists sessions for viewing, and
 * deletes or clears sessions from the list of this run and the stored list. Each test starts a
 * headless app in its own temporary folder and builds records through the controller's record
 * context. It hands projects and sessions to the controller with its setters, calls one action,
 * and then checks the controller's lists, the headless table views and the recorded alerts. Totals
 * are read only after `computeTotalTime` has run on the lists that were set.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <limits>

#include "controller/project_totals.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

class ControllerSessionLists : public ::testing::Test {
protected:
    // Declared before `c` so the app is built before `c` binds to what `start()` returns; members
    // initialise in declaration order.
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();

    // Every session is made in the running controller's record context, so the controller sees the
    // very objects a test later compares by pointer.
    SessionPtr session(OptText ref, OptDate start, OptDate end, OptText id = std::nullopt) {
        return makeSession(c.recordContext(), std::move(ref), start, end, std::move(id));
    }
};

// One row of the parameterised totals test: the P1 sessions to store and the total text P1 must
// end with.
struct TotalCase {
    const char* name;
    // Either stamp may be absent; the cases check that such a session adds nothing.
    std::vector<std::pair<OptDate, OptDate>> sessions;  // start, end
    const char* expected;
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const TotalCase& tc, std::ostream* os) {
    *os << tc.name;
}

class ProjectTotals : public ControllerSessionLists,
                      public ::testing::WithParamInterface<TotalCase> {};

// Only project P1 exists, so the P2 session and the session with no project reference have nowhere
// to count. Any non-zero result from them would show as a wrong P1 total.
TEST_P(ProjectTotals, SumsTheWholeSecondsOfTheProjectsStoredSessions) {
    SessionList stored;
    for (const auto& [start, end] : GetParam().sessions)
        stored.push_back(session("P1", start, end));
    // Sessions of another project and of no project never count.
    stored.push_back(session("P2", 0.0, 1000.0));
    // An absent reference must not match anything, even though the test adds no project lacking an
    // identifier here.
    stored.push_back(session(std::nullopt, 0.0, 1000.0));
    c.setProjects({makeProject(c.recordContext(), "P1")});
    c.setStoredSessions(stored);

    c.computeTotalTime();

    // Worked example for the second case: 3600 + (225 − 100) = 3725 seconds, which is 1 hour, 2
    // minutes and 5 seconds, so the text is "1:2:5".
    EXPECT_EQ(c.arrProjects()[0]->totalTime(), GetParam().expected);
}

const Date kDay = 818640000.0;  // 2026-12-11 00:00:00 UTC

// Worked numbers: in the cut-toward-zero case each 59.9‑second session counts as 59, so 118
// seconds gives "0:1:58". The negative case is 0 − 3725, split with truncating division into
// "-1:-2:-5". The absurd case's expected text is 1111111111 hours, 6 minutes and 40 seconds, that
// is 4,000,000,000,000 seconds, while the infinite session adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectTotals,
    ::testing::Values(
        TotalCase{"no_sessions", {}, "0:0:0"},
        TotalCase{"two_sessions_of_3725_seconds_in_all", {{0.0, 3600.0}, {100.0, 225.0}}, "1:2:5"},
        TotalCase{"hours_without_limit", {{0.0, 90000.0}}, "25:0:0"},
        TotalCase{
            "each_session_cut_toward_zero_before_adding", {{0.0, 59.9}, {10.0, 69.9}}, "0:1:58"},
        TotalCase{"negative_total_cut_toward_zero", {{3725.0, 0.0}}, "-1:-2:-5"},
        TotalCase{"midnight_crossing_stamps_with_their_dates",
                  {{kDay + 23 * 3600, kDay + 25 * 3600}},
                  "2:0:0"},
        TotalCase{"absent_start_or_end_adds_nothing",
                  {{0.0, 3600.0},
                   {std::nullopt, 50.0},
                   {50.0, std::nullopt},
                   {std::nullopt, std::nullopt}},
                  "1:0:0"},
        TotalCase{"absurd_stamps_are_held_and_infinite_ones_ignored",
                  {{-1e300, 1e300}, {0.0, std::numeric_limits<double>::infinity()}},
                  "1111111111:6:40"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Both projects named "P1" match the P1 session and get a minute each. The project with no
// identifier gets nothing, even though a session with no reference is stored.
TEST_F(ControllerSessionLists, ProjectsSharingOrLackingAnIdentifierGetWhatTheWalkGives) {
    c.setProjects({makeProject(c.recordContext(), "P1"),
                   makeProject(c.recordContext(), std::nullopt),
                   makeProject(c.recordContext(), "P1")});
    c.setStoredSessions({session("P1", 0.0, 60.0), session(std::nullopt, 0.0, 60.0)});
    c.computeTotalTime();
    EXPECT_EQ(c.arrProjects()[0]->totalTime(), "0:1:0");
    EXPECT_EQ(c.arrProjects()[1]->totalTime(), "0:0:0");
    EXPECT_EQ(c.arrProjects()[2]->totalTime(), "0:1:0");
}

// Totals worked out once are kept while nothing changes; every kind of change after that shows.
TEST_F(ControllerSessionLists, TotalsFollowEachChangeMadeAfterTheyWereWorkedOut) {
    // P1 has 60 seconds and P2 has 30, so the first pass gives "0:1:0 0:0:30".
    c.setProjects({makeProject(c.recordContext(), "P1"), makeProject(c.recordContext(), "P2")});
    c.setStoredSessions({session("P1", 0.0, 60.0), session("P2", 0.0, 30.0)});
    c.computeTotalTime();
    // Works the totals out again on every call, so each check below sees the state after the
    // preceding edit.
    const auto totals = [&] {
        c.computeTotalTime();
        return c.arrProjects()[0]->totalTime().value_or("") + " " +
               c.arrProjects()[1]->totalTime().value_or("");
    };
    ASSERT_EQ(totals(), "0:1:0 0:0:30");

    // The edits work on the objects the controller holds, not on copies, so no setter call tells
    // it anything changed.
    c.storedSessions()[0]->setEndTime(120.0);
    EXPECT_EQ(totals(), "0:2:0 0:0:30") << "a session's end moved";
    c.storedSessions()[1]->setProjectIDref(std::string("P1"));
    // Both sessions now reference P1: 120 + 30 = 150 seconds, which is 2 minutes 30, and P2 is
    // left with nothing.
    EXPECT_EQ(totals(), "0:2:30 0:0:0") << "a session moved to another project";
    c.arrProjects()[1]->setProjectID(std::string("P9"));
    c.storedSessions()[1]->setProjectIDref(std::string("P9"));
    // The second project is renamed to P9 and its session follows, so the two totals go back to 2
    // minutes and 30 seconds.
    EXPECT_EQ(totals(), "0:2:0 0:0:30") << "a project's identifier changed with its session";
    c.arrProjects()[0]->setTotalTime(std::string("9:9:9"));
    // A text written straight into the total is overwritten on the next pass.
    EXPECT_EQ(totals(), "0:2:0 0:0:30") << "a total set by hand is worked out again";
    c.setStoredSessions({session("P1", 0.0, 10.0)});
    EXPECT_EQ(totals(), "0:0:10 0:0:0") << "the list replaced";
}

TEST_F(ControllerSessionLists, AnAbsurdTotalStillPrintsAsThreeNumbers) {
    // Truncating division gives each part its own minus sign, rather than borrowing from the
    // larger unit.
    EXPECT_EQ(durationText(-3725), "-1:-2:-5");
    // Worked example: the minimum is −9223372036854775808 seconds. That is −2562047788015215 hours
    // with 1808 seconds left over, which is 30 minutes and 8 seconds, all negative.
    EXPECT_EQ(durationText(std::numeric_limits<std::int64_t>::min()), "-2562047788015215:-30:-8");
}

TEST_F(ControllerSessionLists, ViewingSessionsListsAllAndSelectsTheProjectsFirstSession) {
    c.setProjects({makeProject(c.recordContext(), "P1"), makeProject(c.recordContext(), "P2"),
                   makeProject(c.recordContext(), "P3")});
    // P1's sessions are at stored indexes 1 and 3, so its first is row 1.
    c.setStoredSessions({session("P2", 0.0, 1.0), session("P1", 0.0, 1.0), session("P3", 0.0, 1.0),
                         session("P1", 0.0, 1.0)});
    // Row 3 is selected beforehand to show that later steps add to the selection rather than
    // replacing it.
    app.allSessionsView.selectRow(3);

    // No project selected: every stored session, selection and scrolling left alone.
    app.projectsView.deselectAll();
    c.viewSessions();
    EXPECT_EQ(c.selSessions(), c.storedSessions());
    // The tab view ends on index 3, where the list of stored sessions is shown.
    EXPECT_EQ(app.tabView.selectedIndex(), 3);
    EXPECT_TRUE(app.allSessionsView.scrolledRows().empty());
    EXPECT_EQ(app.allSessionsView.selectedRowIndexes(), IndexSet({3}));

    // P1 selected: positioned on its first stored session, the earlier selection kept.
    app.projectsView.selectRow(0);
    c.viewSelectedSessions();
    EXPECT_EQ(c.selSessions(), c.storedSessions());
    // Only the first matching row is scrolled to, although row 3 is also P1's.
    EXPECT_EQ(app.allSessionsView.scrolledRows(), std::vector<int>({1}));
    EXPECT_EQ(app.allSessionsView.selectedRowIndexes(), IndexSet({1, 3}));

    // A project without stored sessions: the list is rebuilt, nothing scrolled or selected.
    c.setProjects({makeProject(c.recordContext(), "P9")});
    c.setStoredSessions({session("P1", 0.0, 1.0)});
    app.allSessionsView.deselectAll();
    c.viewSelectedSessions();
    EXPECT_EQ(c.selSessions(), c.storedSessions());
    // The count stays at the one row recorded in the P1 step, so this pass scrolled to nothing
    // new.
    EXPECT_EQ(app.allSessionsView.scrolledRows().size(), 1u);
    EXPECT_TRUE(app.allSessionsView.selectedRowIndexes().empty());
}

// Deletes and clears must act on the selected objects themselves. Matching by sessionID would also
// remove the older session that shares "77".
class SessionDeletion : public ControllerSessionLists {
protected:
    // Three sessions of this run, also stored after two older stored sessions; the first older
    // one carries the same sessionID as the first session of this run.
    void SetUp() override {
        // Stored order is older[0], older[1], current[0], current[1], current[2], so stored rows 2
        // to 4 are this run's sessions.
        older = {session("P1", 0.0, 10.0, "77"), session("P1", 0.0, 20.0, "78")};
        current = {session("P1", 0.0, 1.0, "77"), session("P1", 0.0, 2.0, "80"),
                   session("P1", 0.0, 3.0, "81")};
        SessionList stored = older;
        stored.insert(stored.end(), current.begin(), current.end());
        c.setStoredSessions(stored);
        c.setSessions(current);
    }
    // Puts the given tab in front and selects exactly these rows. It then queues answer 1, the
    // answer on which the deletions in these tests go ahead.
    void confirmOnTab(Tab tab, HeadlessTableView& table, IndexSet rows) {
        app.tabView.forceSelectedIndex(tabIndex(tab));
        table.selectRowIndexes(rows, false);
        app.alerts.queueAnswer(1);
    }
    SessionList older, current;
};

TEST_F(SessionDeletion, DeletingOnTheSessionsTabRemovesTheRowsOwnObjectsFromBothLists) {
    // Rows 0 and 2 of this run's table are current[0] and current[2].
    confirmOnTab(Tab::Sessions, app.sessionsView, {0, 2});
    c.deleteSession();

    EXPECT_EQ(c.arrSessions(), SessionList({current[1]}));
    // The older session that shares "77" with the deleted row stays.
    EXPECT_EQ(c.storedSessions(), SessionList({older[0], older[1], current[1]}));
    EXPECT_EQ(c.selSessions(), c.storedSessions());
    // The sessions table must be reloaded, or it would still show the deleted rows.
    EXPECT_GT(app.sessionsView.reloadCount(), 0);
}

TEST_F(SessionDeletion, ARowAlreadyDeletedOnTheAllSessionsTabOnlyLosesItsRow) {
    // Stored row 3 is current[1], one of this run's sessions.
    confirmOnTab(Tab::AllSessions, app.allSessionsView, {3});  // current[1]
    c.deleteStoredSession();
    EXPECT_EQ(c.arrSessions().size(), 3u);  // the sessions tab keeps it
    EXPECT_EQ(c.storedSessions(), SessionList({older[0], older[1], current[0], current[2]}));
    EXPECT_EQ(c.selSessions(), c.storedSessions());

    // Row 1 of this run's table is still current[1], already gone from the stored list. Deleting
    // it there only shortens this run's list.
    confirmOnTab(Tab::Sessions, app.sessionsView, {1});
    c.deleteSession();
    EXPECT_EQ(c.arrSessions(), SessionList({current[0], current[2]}));
    EXPECT_EQ(c.storedSessions(), SessionList({older[0], older[1], current[0], current[2]}));
}

TEST_F(SessionDeletion, AStoredSessionDeletedNoLongerCountsInItsProjectsTotal) {
    c.setProjects({makeProject(c.recordContext(), "P1")});
    // All five stored rows, including this run's three, are deleted in one go.
    confirmOnTab(Tab::AllSessions, app.allSessionsView, {0, 1, 2, 3, 4});
    c.deleteStoredSession();
    EXPECT_TRUE(c.storedSessions().empty());
    // Bringing the projects tab forward is what works the totals out again.
    app.selectTab(Tab::Projects);
    EXPECT_EQ(c.arrProjects()[0]->totalTime(), "0:0:0");
}

TEST_F(SessionDeletion, ClearingTakesRowsFromThisRunsListOnly) {
    // Index 1 is not the sessions tab, so the selected row must be left alone.
    app.tabView.forceSelectedIndex(1);
    app.sessionsView.selectRow(0);
    c.clearSessions();  // not on the sessions tab: nothing
    EXPECT_EQ(c.arrSessions().size(), 3u);

    // Index 2 is the sessions tab; with no row selected the clear only beeps.
    app.tabView.forceSelectedIndex(2);
    app.sessionsView.deselectAll();
    c.clearSessions();
    EXPECT_EQ(app.alerts.beeps(), 1);
    EXPECT_EQ(c.arrSessions().size(), 3u);

    app.sessionsView.selectRowIndexes({0, 1}, false);
    c.clearSessions();
    EXPECT_EQ(c.arrSessions(), SessionList({current[2]}));
    // Clearing never touches the stored list, which keeps all five sessions.
    EXPECT_EQ(c.storedSessions().size(), 5u);
    EXPECT_TRUE(app.alerts.shown().empty());  // no confirmation
}

}  // namespace
}  // namespace billable
