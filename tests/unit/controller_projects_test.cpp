/*
 * Tests how the controller adds, identifies, deletes and links projects. Adding needs a selected
 * client: without one only an alert appears, and with one the project copies that client's company
 * and identifier and the projects tab comes forward. New identifiers come from the test clock and
 * queued random draws, and a value already held by a stored session or a project is refused. The
 * ProjectClientCell fixture builds four clients, two of them identical, and checks that the Client
 * cell offers one label per client and accepts only text that names exactly one client.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <tuple>

#include "platform/strings_table.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

using test::text;

class ControllerProjects : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();
};

TEST_F(ControllerProjects, AddingWithoutASelectedClientOnlyShowsTheAlert) {
    // A client exists, but neither tab has one selected when a project is added.
    c.addClient();
    for (const int tab : {0, 1}) {
        app.tabView.forceSelectedIndex(tab);
        app.clientsView.deselectAll();
        c.addProject();
        EXPECT_TRUE(c.arrProjects().empty());
        // A refused add leaves the tab where it was.
        EXPECT_EQ(app.tabView.selectedIndex(), tab);
    }
    // One alert for each of the two refused adds.
    ASSERT_EQ(app.alerts.shown().size(), 2u);
    const AlertRecord& alert = app.alerts.shown()[0];
    EXPECT_EQ(alert.title, text("selClient"));
    EXPECT_EQ(alert.message, text("selClientMsg"));
    EXPECT_EQ(alert.first, text("sOK"));
    // text() looks the key up in the strings table, so a value that differs from the key shows the
    // alert did not display it raw.
    EXPECT_NE(alert.first, "sOK");  // looked up, never a bare key
    EXPECT_FALSE(alert.second);
    EXPECT_FALSE(alert.third);
}

TEST_F(ControllerProjects, AddingCopiesTheSelectedClientAndBringsTheProjectsTabWithFreshTotals) {
    c.addClient();
    c.addClient();
    // Row 1 gets a company name so the copied name can only come from the selected client.
    c.setObjectValueForTableColumn(app.clientsView, Value::text("Bolt Ltd"), {"company"}, 1);
    app.clientsView.selectRow(1);
    // The log is cleared so the count below sees only this add.
    app.log.clear();

    c.addProject();

    ASSERT_EQ(c.arrProjects().size(), 1u);
    const ProjectPtr& project = c.arrProjects().back();
    EXPECT_EQ(project->projectName(), "New Project");
    EXPECT_EQ(project->clientName(), "Bolt Ltd");
    EXPECT_EQ(project->clientID(), c.arrClients()[1]->clientID());
    // An identifier was assigned.
    EXPECT_TRUE(project->projectID());
    EXPECT_EQ(project->totalTime(), "0:0:0");  // the tab change recomputed the totals
    EXPECT_EQ(app.tabView.selectedIndex(), 1);
    // Exactly one count line and one reload show that the add refreshes the projects table once.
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
    // Rows 0 and 2 are selected, so only the middle project should remain.
    app.projectsView.selectRowIndexes({0, 2}, false);
    // Answer 1 confirms the delete question that deleteProject shows.
    app.alerts.queueAnswer(1);

    c.deleteProject();

    ASSERT_EQ(c.arrProjects().size(), 1u);
    EXPECT_EQ(c.arrProjects()[0]->projectName(), "two");
    // The deleted P1 still has its stored session, and the invoice list is untouched.
    EXPECT_EQ(c.storedSessions().size(), 1u);
    EXPECT_EQ(c.arrInvoices().size(), 1u);
    EXPECT_EQ(app.alerts.shown().back().title, text("delProj"));
}

// A project's Client cell links the project to a client: the name and the identifier together.
class ProjectClientCell : public ControllerProjects {
protected:
    // Rows 0 and 2 match in company, contact and city, and row 3 matches them only in company, so
    // labels need more detail, and for the identical pair, the identifier.
    void SetUp() override {
        for (const auto& [company, contact, city] : {std::tuple{"Acme", "Ana Berg", "Galway"},
                                                     {"Bolt", "Bo", "Cork"},
                                                     {"Acme", "Ana Berg", "Galway"},
                                                     {"Acme", "Cian", "Cork"}}) {
            c.addClient();
            // addClient appends, so the new client is the last row.
            const int row = static_cast<int>(c.arrClients().size()) - 1;
            for (const auto& [key, value] :
                 {std::pair{"company", company}, {"contactName", contact}, {"city", city}})
                c.setObjectValueForTableColumn(app.clientsView, Value::text(value), {key}, row);
        }
        app.clientsView.selectRow(1);  // Bolt
        c.addProject();
        // Every test below starts from this link to Bolt, so the test stops if it is missing.
        ASSERT_EQ(project().clientID(), client(1).clientID());
        app.selectTab(Tab::Projects);
    }
    // at() throws on a missing row instead of reading past the end.
    const Project& project() const { return *c.arrProjects().at(0); }
    const Client& client(std::size_t row) const { return *c.arrClients().at(row); }
    // Edits the Client cell of project row 0 through the table's edit path.
    void type(const std::string& text) {
        c.setObjectValueForTableColumn(app.projectsView, Value::text(text), {"clientName"}, 0);
    }
};

TEST_F(ProjectClientCell, OffersEveryClientUnderALabelOfItsOwn) {
    const std::vector<std::string> labels = c.clientChoices();
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[1], "Bolt");
    // Acme three times: contact and city tell one apart; the two alike in those show their IDs.
    EXPECT_EQ(labels[3], "Acme (Cian, Cork)");
    EXPECT_EQ(labels[0], "Acme (Ana Berg, Galway, ID " + client(0).clientID()->str() + ")");
    EXPECT_EQ(labels[2], "Acme (Ana Berg, Galway, ID " + client(2).clientID()->str() + ")");
}

TEST_F(ProjectClientCell, TakingAClientSetsItsNameAndIdentifier) {
    const std::vector<std::string> labels = c.clientChoices();
    struct Case {
        std::string typed;
        std::size_t client;
    };
    // A label or a single company name matches after surrounding spaces are trimmed and case is
    // ignored: "  bolt " picks Bolt, and "acme (cian, cork)" picks row 3.
    for (const Case& k : {Case{labels[2], 2}, Case{"Acme (Cian, Cork)", 3}, Case{"  bolt ", 1},
                          Case{"acme (cian, cork)", 3}}) {
        type(k.typed);
        EXPECT_EQ(project().clientID(), client(k.client).clientID()) << k.typed;
        EXPECT_EQ(project().clientName(), client(k.client).company()) << k.typed;
    }
    // An accepted choice raises no notice.
    EXPECT_TRUE(app.notices.shown().empty());
}

TEST_F(ProjectClientCell, TextThatNamesNoSingleClientIsRefusedAndChangesNothing) {
    // The project starts linked to row 3, so each refused case can be checked to leave that link
    // unchanged.
    type("Acme (Cian, Cork)");
    struct Case {
        const char* typed;
        const char* title;
    };
    // Text matching no client, empty text, and a company shared by three clients are refused, each
    // with its own notice title.
    for (const Case& k : {Case{"Acne", "clientUnknown"}, Case{"", "clientUnknown"},
                          Case{"Acme", "clientAmbiguous"}, Case{" ACME", "clientAmbiguous"}}) {
        const std::size_t before = app.notices.shown().size();
        type(k.typed);
        EXPECT_EQ(project().clientID(), client(3).clientID()) << k.typed;
        EXPECT_EQ(project().clientName(), "Acme") << k.typed;
        ASSERT_EQ(app.notices.shown().size(), before + 1) << k.typed;
        EXPECT_EQ(app.notices.shown().back().title, text(k.title));
        // The notice message quotes the typed text between curly quotes.
        EXPECT_NE(app.notices.shown().back().message.find(std::string("“") + k.typed + "”"),
                  std::string::npos);
    }
    // Other cells of a project stay free text; the sessions' client names too.
    c.setObjectValueForTableColumn(app.projectsView, Value::text("Roof"), {"projectName"}, 0);
    EXPECT_EQ(project().projectName(), "Roof");
}

}  // namespace
}  // namespace billable
