#include <gtest/gtest.h>

#include <cctype>

#include "platform/strings_table.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "unit/test_support.h"

namespace billable {
namespace {

using test::text;

class ControllerProjects : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();
};

TEST_F(ControllerProjects, AddingWithoutASelectedClientOnlyShowsTheAlert) {
    c.addClient();
    for (const int tab : {0, 1}) {
        app.tabView.forceSelectedIndex(tab);
        app.clientsView.deselectAll();
        c.addProject();
        EXPECT_TRUE(c.arrProjects().empty());
        EXPECT_EQ(app.tabView.selectedIndex(), tab);
    }
    ASSERT_EQ(app.alerts.shown().size(), 2u);
    const AlertRecord& alert = app.alerts.shown()[0];
    EXPECT_EQ(alert.title, text("selClient"));
    EXPECT_EQ(alert.message, text("selClientMsg"));
    EXPECT_EQ(alert.first, text("sOK"));
    EXPECT_NE(alert.first, "sOK");  // looked up, never a bare key
    EXPECT_FALSE(alert.second);
    EXPECT_FALSE(alert.third);
}

TEST_F(ControllerProjects, AddingCopiesTheSelectedClientAndBringsTheProjectsTabWithFreshTotals) {
    c.addClient();
    c.addClient();
    c.setObjectValueForTableColumn(app.clientsView, Value::text("Bolt Ltd"), {"company"}, 1);
    app.clientsView.selectRow(1);
    app.log.clear();

    c.addProject();

    ASSERT_EQ(c.arrProjects().size(), 1u);
    const ProjectPtr& project = c.arrProjects().back();
    EXPECT_EQ(project->projectName(), "New Project");
    EXPECT_EQ(project->clientName(), "Bolt Ltd");
    EXPECT_EQ(project->clientID(), c.arrClients()[1]->clientID());
    EXPECT_TRUE(project->projectID());
    EXPECT_EQ(project->totalTime(), "0:0:0");  // the tab change recomputed the totals
    EXPECT_EQ(app.tabView.selectedIndex(), 1);
    EXPECT_EQ(app.log.count("project count = 1"), 1);
    EXPECT_EQ(app.projectsView.reloadCount(), 1);
}

TEST_F(ControllerProjects, ANewProjectIdentifierIsHeldByNoStoredSessionAndNoProject) {
    app.clock.set(818676000.0);  // 10:00:00, so every identifier ends in "0"
    c.setStoredSessions({makeSession(c.recordContext(), std::nullopt, 0.0, 1.0),
                         makeSession(c.recordContext(), "10", 0.0, 1.0)});
    c.setProjects({makeProject(c.recordContext(), "20")});
    // Candidates: "10" (a stored session's project), "20" (a project without sessions), "30".
    app.random.queue({0, 0, 0, 1, 0, 0, 2, 0, 0});
    EXPECT_EQ(c.createProjectID(), "30");
    // With nothing stored and no projects the first draw is taken.
    c.setStoredSessions({});
    c.setProjects({});
    app.random.queue({0, 0, 0});
    EXPECT_EQ(c.createProjectID(), "10");
}

TEST_F(ControllerProjects, DeletingProjectsLeavesTheirSessionsAndInvoices) {
    c.setProjects({makeProject(c.recordContext(), "P1", "one"),
                   makeProject(c.recordContext(), "P2", "two"),
                   makeProject(c.recordContext(), "P3", "three")});
    c.setStoredSessions({makeSession(c.recordContext(), "P1", 0.0, 1.0)});
    c.setInvoices({Invoice::create(c.recordContext())});
    app.selectTab(Tab::Projects);
    app.projectsView.selectRowIndexes({0, 2}, false);
    app.alerts.queueAnswer(1);

    c.deleteProject();

    ASSERT_EQ(c.arrProjects().size(), 1u);
    EXPECT_EQ(c.arrProjects()[0]->projectName(), "two");
    EXPECT_EQ(c.storedSessions().size(), 1u);
    EXPECT_EQ(c.arrInvoices().size(), 1u);
    EXPECT_EQ(app.alerts.shown().back().title, text("delProj"));
}

}  // namespace
}  // namespace billable
