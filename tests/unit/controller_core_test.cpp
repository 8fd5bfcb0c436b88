/*
 * Unit tests for the controller, run through a headless app whose fake views, alerts, clock,
 * random source, workspace and log record what the controller does. Each fixture test starts the
 * controller on a fresh temporary data folder. It then drives the controller through table
 * data-source calls, named actions, tab selection and queued alert answers or random draws.
 * Results are read back from the controller's lists and the fakes' records. The tab in front
 * decides which list every table call reads or writes, so most tests select a tab before asking.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <regex>

#include "platform/strings_table.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

using test::text;

// Fixture holding the started app and its controller; app is declared first because c binds to the
// controller that app.start() returns during member initialisation.
class ControllerCore : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();

    // Adds one client per name and renames it through the clients table; this works because
    // addClient switches the front tab to clients, so the table call reaches that list's last row.
    void addClientsNamed(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            c.addClient();
            const int row = static_cast<int>(c.arrClients().size()) - 1;
            c.setObjectValueForTableColumn(app.clientsView, Value::text(name), {"company"}, row);
        }
    }
    // Lists company names in list order for whole-list comparisons, with "?" for a client whose
    // company is unset.
    std::vector<std::string> clientNames() const {
        std::vector<std::string> names;
        for (const ClientPtr& client : c.arrClients())
            names.push_back(client->company().value_or("?"));
        return names;
    }
};

TEST_F(ControllerCore, EveryTableIsAnsweredFromTheListOfTheTabInFront) {
    addClientsNamed({"Acme", "Bolt"});
    c.setProjects({makeProject(c.recordContext(), "P1", "Roof")});
    c.setStoredSessions({makeSession(c.recordContext(), "P1", 0.0, 60.0, "S1")});

    // Tab index paired with its expected row count: 2 clients, 1 project, 0 current sessions (none
    // were added), 1 stored session, 0 invoices.
    const std::vector<std::pair<int, int>> rowsByTab = {{0, 2}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
    for (const auto& [tab, rows] : rowsByTab) {
        app.tabView.forceSelectedIndex(tab);
        // Which table asks does not matter.
        EXPECT_EQ(c.numberOfRowsInTableView(app.invoicesView), rows) << "tab " << tab;
        EXPECT_EQ(c.numberOfRowsInTableView(app.clientsView), rows) << "tab " << tab;
    }

    // Cell reads also follow the front tab, so the clients view is asked every time and still gets
    // project and session values.
    app.tabView.forceSelectedIndex(0);
    EXPECT_EQ(c.objectValueForTableColumn(app.clientsView, {"company"}, 1), Value::text("Bolt"));
    app.tabView.forceSelectedIndex(1);
    EXPECT_EQ(c.objectValueForTableColumn(app.clientsView, {"projectName"}, 0),
              Value::text("Roof"));
    app.tabView.forceSelectedIndex(3);
    EXPECT_EQ(c.objectValueForTableColumn(app.clientsView, {"sessionID"}, 0), Value::text("S1"));
    // A cell request on the all-sessions tab installs the row buttons there.
    ASSERT_TRUE(app.allSessionsView.dataCell("textNotes"));
    EXPECT_EQ(app.allSessionsView.dataCell("textNotes")->action, "raiseNotesWindow:");
    EXPECT_EQ(app.sessionsView.dataCell("startClock")->action, "startClockTimer:");
    // Every further request installs equal cells, which changes nothing (no repaint loop).
    c.objectValueForTableColumn(app.allSessionsView, {"projectIDref"}, 0);
    // The history keeps one entry, so the second request installed nothing new.
    EXPECT_EQ(app.allSessionsView.dataCellHistory().size(), 1u);

    // Rows outside the list and unknown keys read as nothing.
    EXPECT_TRUE(c.objectValueForTableColumn(app.clientsView, {"sessionID"}, 1).isNone());
    EXPECT_TRUE(c.objectValueForTableColumn(app.clientsView, {"noSuchKey"}, 0).isNone());
    // These writes, with an unknown key and an out-of-range row, must be ignored, which the next
    // line checks.
    c.setObjectValueForTableColumn(app.clientsView, Value::text("x"), {"noSuchKey"}, 0);
    c.setObjectValueForTableColumn(app.clientsView, Value::text("x"), {"sessionID"}, 7);
    EXPECT_EQ(c.storedSessions()[0]->sessionID(), "S1");
}

// With no tab selected (-1), counts are zero, reads are empty and writes are dropped.
TEST_F(ControllerCore, NoTabInFrontAnswersNothing) {
    addClientsNamed({"Acme"});
    app.tabView.forceSelectedIndex(-1);
    app.log.clear();
    EXPECT_EQ(c.numberOfRowsInTableView(app.clientsView), 0);
    // No "Row Count" line means the count returned early, before the save that normally precedes
    // it.
    EXPECT_EQ(app.log.countPrefix("Row Count"), 0);
    EXPECT_TRUE(c.objectValueForTableColumn(app.clientsView, {"company"}, 0).isNone());
    c.setObjectValueForTableColumn(app.clientsView, Value::text("Bolt"), {"company"}, 0);
    EXPECT_EQ(c.arrClients()[0]->company(), "Acme");
}

// A row-count request first saves all four data kinds, then logs the count as its last line.
TEST_F(ControllerCore, RowCountWritesTheFourFilesBeforeAnswering) {
    addClientsNamed({"Acme", "Bolt", "Cork"});
    app.log.clear();
    EXPECT_EQ(c.numberOfRowsInTableView(app.clientsView), 3);

    const auto& lines = app.log.lines();
    ASSERT_FALSE(lines.empty());
    // rfind at position 0 returning 0 is a starts-with test: the first line is the save
    // notification.
    EXPECT_EQ(lines.front().rfind("Received notification(save): ", 0), 0u);
    EXPECT_EQ(lines.back(), "Row Count = 3");
    EXPECT_EQ(app.log.count("File Saved, saved Sessions = 0"), 4);
    // Assumes the data kind constants run contiguously from clients to invoices.
    for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
        EXPECT_FALSE(test::readFile(app.dataFile(kind)).empty()) << kind;

    // Restarting reloads from disk, so the three clients come back only if the save really wrote
    // them.
    app.stop();
    app.start();
    EXPECT_EQ(app.controller().arrClients().size(), 3u);
}

TEST_F(ControllerCore, EditOfAnInvoiceCellRecomputesItsTotalDueAndNoOtherEditDoes) {
    InvoicePtr invoice = Invoice::create(c.recordContext());
    invoice->setInvoiceRate(60.0);
    c.setInvoices({invoice});
    app.tabView.forceSelectedIndex(4);
    // At rate 60, the time "1:30:0" is 1.5 hours, so the total due is 1.5 × 60 = 90, shown as
    // "90.00".
    c.setObjectValueForTableColumn(app.invoicesView, Value::text("1:30:0"), {"totalTime"}, 0);
    EXPECT_FLOAT_EQ(invoice->totalDue(), 90.0f);
    EXPECT_EQ(invoice->StotalDue(), "90.00");

    // The same edit on the projects tab only stores the text.
    c.setProjects({makeProject(c.recordContext(), "P1")});
    app.tabView.forceSelectedIndex(1);
    c.setObjectValueForTableColumn(app.projectsView, Value::text("9:0:0"), {"totalTime"}, 0);
    EXPECT_EQ(c.arrProjects()[0]->totalTime(), "9:0:0");
}

// One deletion scenario: the queued alert answer (1 yes, 0 no, -1 cancel, as the case names give),
// the tab in front, the selected client rows, the names expected to remain and the expected beep
// count.
struct DeletionCase {
    const char* name;
    int answer;
    int tabInFront;
    IndexSet selection;
    std::vector<std::string> remaining;
    int beeps;
};

// Prints only the case name, so failure output stays short.
void PrintTo(const DeletionCase& dc, std::ostream* os) {
    *os << dc.name;
}

class ConfirmedDeletion : public ControllerCore,
                          public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(ConfirmedDeletion, RemovesOnlyConfirmedSelectedRowsOfItsOwnTab) {
    const DeletionCase& dc = GetParam();
    addClientsNamed({"c0", "c1", "c2", "c3", "c4"});
    app.clientsView.selectRowIndexes(dc.selection, false);
    app.tabView.forceSelectedIndex(dc.tabInFront);
    app.alerts.queueAnswer(dc.answer);

    // Every case expects exactly one confirmation alert, even with nothing selected or another tab
    // in front.
    c.deleteClient();

    ASSERT_EQ(app.alerts.shown().size(), 1u);
    const AlertRecord& alert = app.alerts.shown()[0];
    EXPECT_EQ(alert.title, text("delClient"));
    EXPECT_EQ(alert.message, text("delClientConfirm"));
    EXPECT_EQ(alert.first, text("sYes"));
    EXPECT_EQ(alert.second, text("sNo"));
    EXPECT_EQ(alert.third, text("Cancel"));
    EXPECT_EQ(clientNames(), dc.remaining);
    EXPECT_EQ(app.alerts.beeps(), dc.beeps);
}

const std::vector<std::string> kAllFive = {"c0", "c1", "c2", "c3", "c4"};

// In the last case row 9 lies past the five clients and is skipped, while row 4 (c4) is still
// removed without a beep.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmedDeletion,
    ::testing::Values(DeletionCase{"rows_1_and_3_of_five", 1, 0, {1, 3}, {"c0", "c2", "c4"}, 0},
                      DeletionCase{"answered_no", 0, 0, {1, 3}, kAllFive, 0},
                      DeletionCase{"answered_cancel", -1, 0, {1, 3}, kAllFive, 0},
                      DeletionCase{"confirmed_on_another_tab", 1, 1, {1, 3}, kAllFive, 0},
                      DeletionCase{"nothing_selected", 1, 0, {}, kAllFive, 1},
                      DeletionCase{
                          "stale_rows_beyond_the_list", 1, 0, {4, 9}, {"c0", "c1", "c2", "c3"}, 0}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(ControllerCore, AddClientAppendsAClientWithDefaultsAndSwitchesToTheClientsTab) {
    addClientsNamed({"Acme"});
    app.tabView.forceSelectedIndex(3);
    app.log.clear();
    c.addClient();

    // The log was cleared first, so the count line and the four saves come from this one add.
    ASSERT_EQ(c.arrClients().size(), 2u);
    const ClientPtr& client = c.arrClients().back();
    EXPECT_EQ(client->company(), "New Company");
    EXPECT_EQ(client->postalCode(), "zip");
    ASSERT_TRUE(client->clientID());
    EXPECT_NE(client->clientID(), c.arrClients()[0]->clientID());
    EXPECT_EQ(app.log.count("clients count = 2"), 1);
    EXPECT_EQ(app.tabView.selectedIndex(), 0);
    // Its reload asked for the row count, which saved.
    EXPECT_EQ(app.clientsView.reloadCount(), 2);
    EXPECT_EQ(app.log.count("File Saved, saved Sessions = 0"), 4);
}

// Enter on a deletion alert gives its default, which must keep the rows; Escape gives the last
// button, Cancel.
TEST_F(ControllerCore, EveryDeletionAlertKeepsTheRowsWhenEnterAnswersIt) {
    addClientsNamed({"Acme"});
    c.setProjects({makeProject(c.recordContext(), "P1")});
    c.setStoredSessions({makeSession(c.recordContext(), "P1", 0.0, 1.0, "S1")});
    c.setInvoices({Invoice::create(c.recordContext())});
    app.projectsView.selectRow(0);
    // With project row 0 selected, adding a session puts it in both the current list and the
    // stored list, which is why two stored sessions are expected below.
    c.addSession();
    // Every later alert is answered with its default button.
    app.alerts.answerAsEnter();
    const std::vector<std::pair<Tab, std::string>> deletions = {
        {Tab::Clients, "deleteClient:"},
        {Tab::Projects, "deleteProject:"},
        {Tab::Sessions, "deleteSession:"},
        {Tab::AllSessions, "deleteStoredSession:"},
        {Tab::Invoices, "deleteInvoice:"}};
    for (const auto& [tab, action] : deletions) {
        app.selectTab(tab);
        c.sendAction(action);
    }
    ASSERT_EQ(app.alerts.shown().size(), deletions.size());
    for (const AlertRecord& alert : app.alerts.shown()) {
        EXPECT_EQ(alert.style.defaultAnswer, 0) << alert.title;
        EXPECT_EQ(alert.second, text("sNo"));
        EXPECT_EQ(alert.third, text("Cancel"));
    }
    EXPECT_EQ(c.arrClients().size(), 1u);
    EXPECT_EQ(c.arrProjects().size(), 1u);
    EXPECT_EQ(c.arrSessions().size(), 1u);
    EXPECT_EQ(c.storedSessions().size(), 2u);
    EXPECT_EQ(c.arrInvoices().size(), 1u);
    // A zero beep count shows each table had a selection, so only the alert answer kept the rows.
    EXPECT_EQ(app.alerts.beeps(), 0);  // every table had its row selected: only Enter kept them
}

// After each Add, the new row is the only selected row, scrolled to, and the keyboard is on the
// cell a person goes on with: a client's or project's name opens for typing; a session's clock
// button (Space presses it); an invoice's rate (typing a figure starts its editor, Enter opens
// the invoice).
TEST_F(ControllerCore, ANewRowIsSelectedScrolledToAndReadyForTheKeyboard) {
    using Cell = HeadlessTableView::FocusedCell;
    // One add action: the table it should affect, a counter for its list (captureless lambdas
    // convert to the function pointer) and the expected focused column, if any.
    struct Step {
        const char* name;
        std::string add;  // the action's name
        HeadlessTableView& table;
        std::size_t (*rows)(const appController&);
        std::optional<Cell> focus;  // the column and how; the row is the new one
    };
    using C = appController;
    const Step steps[] = {
        {"client", "addClient:", app.clientsView,
         [](const C& controller) { return controller.arrClients().size(); },
         Cell{0, "company", CellFocus::Edit}},
        {"project", "addProject:", app.projectsView,
         [](const C& controller) { return controller.arrProjects().size(); },
         Cell{0, "projectName", CellFocus::Edit}},
        {"session", "addSession:", app.sessionsView,
         [](const C& controller) { return controller.arrSessions().size(); },
         Cell{0, "startClock", CellFocus::Current}},
        {"quick timer", "quickTimerStart:", app.sessionsView,
         [](const C& controller) { return controller.arrSessions().size(); }, std::nullopt},
        {"invoice", "addInvoice:", app.invoicesView,
         [](const C& controller) { return controller.arrInvoices().size(); },
         Cell{0, "invoiceRate", CellFocus::Current}},
    };
    for (const Step& step : steps) {
        // Twice: the second row replaces the first as the selection.
        c.sendAction(step.add);
        // Focus records are counted before the second add, so only the new row's focus is
        // compared.
        const std::size_t focusedBefore = step.table.focusedCells().size();
        c.sendAction(step.add);
        // The new row is the last index of the list after both adds, so it is at least 1.
        const int row = static_cast<int>(step.rows(c)) - 1;
        EXPECT_GE(row, 1) << step.name;
        EXPECT_EQ(step.table.selectedRowIndexes(), IndexSet{row}) << step.name;
        EXPECT_EQ(step.table.selectedRow(), row) << step.name;
        ASSERT_FALSE(step.table.scrolledRows().empty()) << step.name;
        EXPECT_EQ(step.table.scrolledRows().back(), row) << step.name;
        // The quick timer has no focus expectation; only its selection and scroll are checked.
        if (!step.focus) continue;
        ASSERT_EQ(step.table.focusedCells().size(), focusedBefore + 1) << step.name;
        Cell expected = *step.focus;
        expected.row = row;
        EXPECT_EQ(step.table.focusedCells().back(), expected) << step.name;
    }
    EXPECT_TRUE(app.alerts.shown().empty());
    // The session the clock stamps is the one just made.
    c.startClockTimer();
    EXPECT_TRUE(c.arrSessions().back()->endTime());
}

TEST_F(ControllerCore, RandomIdentifiersAreTwoToTenDigitsWithoutLeadingZeros) {
    const std::regex digits("[1-9][0-9]{1,9}");
    // Moving the clock 7.3 seconds between calls gives 200 different clock inputs, and each result
    // must be 2 to 10 digits with no leading zero.
    for (int i = 0; i < 200; ++i) {
        app.clock.advance(7.3);
        const std::string id = c.createRandomID();
        EXPECT_TRUE(std::regex_match(id, digits)) << id;
    }
    // Minute 0 and second 0 with draws that are multiples of 100: the shortest identifier.
    app.clock.set(818676000.0);  // 10:00:00
    // Each identifier consumes three queued random draws.
    app.random.queue({100, 2000, 0});
    // "10" is the shortest string the pattern allows.
    EXPECT_EQ(c.createRandomID(), "10");
    // The longest: P = 100 * 100 * 100 and S = 59 + 59.
    app.clock.set(818676000.0 + 59 * 60 + 59);
    app.random.queue({99, 199, 2147483599});
    // "1000000118" has ten digits, the longest the pattern allows.
    EXPECT_EQ(c.createRandomID(), "1000000118");
}

TEST_F(ControllerCore, ANewClientNeverTakesAnIdentifierAnotherClientHolds) {
    app.clock.set(818676000.0);
    app.random.queue({0, 0, 0});
    c.addClient();
    ASSERT_EQ(c.arrClients()[0]->clientID(), "10");
    // The first candidate repeats "10", the second is "20".
    app.random.queue({0, 0, 0, 1, 0, 0});
    c.addClient();
    EXPECT_EQ(c.arrClients()[1]->clientID(), "20");
}

TEST_F(ControllerCore, AGeneratorStuckOnATakenValueStillGivesANewIdentifier) {
    app.clock.set(818676000.0);
    app.random.queue({0, 0, 0});
    c.addClient();
    // 3000 draws are 1000 candidates, all colliding; the client must still get a distinct
    // identifier.
    app.random.queue(std::vector<long>(3000, 0));  // every random candidate is "10"
    c.addClient();
    ASSERT_TRUE(c.arrClients()[1]->clientID());
    EXPECT_NE(c.arrClients()[1]->clientID(), "10");
}

TEST_F(ControllerCore, SelectingTheProjectsTabRecomputesTotalsAndOtherTabsDoNot) {
    c.setProjects({makeProject(c.recordContext(), "P1")});
    c.setStoredSessions({makeSession(c.recordContext(), "P1", 0.0, 60.0)});
    // The "stale" marker shows whether a recompute ran; selecting Sessions leaves it, selecting
    // Projects replaces it.
    c.arrProjects()[0]->setTotalTime("stale");
    app.selectTab(Tab::Sessions);
    EXPECT_EQ(c.arrProjects()[0]->totalTime(), "stale");
    app.selectTab(Tab::Projects);
    // The one 60-second session totals 0 hours, 1 minute, 0 seconds.
    EXPECT_EQ(c.arrProjects()[0]->totalTime(), "0:1:0");
}

TEST_F(ControllerCore, WebLinksOpenTheInstalledHelpPages) {
    // With the default site root, the home page is the help root and the help link is a file below
    // it.
    c.openVelmoraSite();
    c.appHelpLink();
    ASSERT_EQ(app.workspace.opened().size(), 2u);
    EXPECT_EQ(app.workspace.opened()[0], "file:///usr/share/billable/help");
    EXPECT_EQ(app.workspace.opened()[1],
              "file:///usr/share/billable/help/helpFiles/Virivevir_uded/help_frameset.htm");
    c.openDataFolder();
    ASSERT_EQ(app.workspace.opened().size(), 3u);
    // The data folder opens as a file URL built from its local path.
    EXPECT_EQ(app.workspace.opened()[2], "file://" + app.dataFolder());
}

// With no browser or file manager set, each link says so with the path to open by hand (decoded:
// a person types a space, not "%20"); while the desktop opens them, nothing is said.
TEST(ControllerWebLinks, WhatNothingOpenedIsToldWithItsPath) {
    struct LinkCase {
        const char* name;
        // Each action is a controller member taking a sender, called below with a default sender.
        void (appController::*action)(Sender);
        const char* titleKey;
        std::string path;
    };
    HeadlessAppOptions options;
    options.siteRoot = "file:///opt/My%20Apps/share/billable/help/";
    HeadlessApp app(test::makeTempDirForCurrentTest(), options);
    appController& c = app.start();
    const std::vector<LinkCase> cases{
        {"help", &appController::appHelpLink, "helpNotOpened",
         "/opt/My Apps/share/billable/help/helpFiles/Virivevir_uded/help_frameset.htm"},
        {"home page", &appController::openVelmoraSite, "helpNotOpened",
         "/opt/My Apps/share/billable/help/"},
        {"data folder", &appController::openDataFolder, "folderNotOpened", app.dataFolder()},
    };
    // While the workspace opens links, none of the three actions raises an alert.
    for (const LinkCase& link : cases) (c.*link.action)({});
    EXPECT_TRUE(app.alerts.shown().empty());

    // From here the workspace opens nothing, so each action must raise one alert.
    app.workspace.openNothing();
    for (const LinkCase& link : cases) {
        SCOPED_TRACE(link.name);
        const std::size_t before = app.alerts.shown().size();
        (c.*link.action)({});
        ASSERT_EQ(app.alerts.shown().size(), before + 1);
        const AlertRecord& alert = app.alerts.shown().back();
        EXPECT_EQ(alert.title, test::text(link.titleKey));
        // The path follows a blank line and is decoded, with "%20" written as a space.
        EXPECT_NE(alert.message.find("\n\n" + link.path), std::string::npos) << alert.message;
        EXPECT_EQ(alert.first, test::text("sOK"));
        // No second button, so OK is the only answer.
        EXPECT_FALSE(alert.second.has_value());
    }
}

TEST_F(ControllerCore, TerminatingSavesAndTeardownStopsObserving) {
    addClientsNamed({"Acme"});
    app.log.clear();
    // Termination saves all four data kinds.
    app.terminate();
    EXPECT_EQ(app.log.count("File Saved, saved Sessions = 0"), 4);

    // After stop, the controller is released once, and a data notification or another terminate
    // logs nothing, so it no longer observes.
    app.stop();
    EXPECT_EQ(app.log.count("dealloc called"), 1);
    app.log.clear();
    app.notifications.post(kDataAddedNotification, nullptr);
    app.terminate();
    EXPECT_TRUE(app.log.lines().empty());
}

TEST_F(ControllerCore, ButtonActionsAreSentByName) {
    c.sendAction("addClient:");
    EXPECT_EQ(c.arrClients().size(), 1u);
    // An unknown action name is logged once rather than being dispatched.
    c.sendAction("formatDisk:");
    EXPECT_EQ(app.log.count("unknown action: formatDisk:"), 1);
}

}  // namespace
}  // namespace billable
