/*
 * Tests for adding and deleting invoices through the controller. addInvoice takes the project
 * selected on the projects table and numbers the invoice one above the highest number in use. It
 * fills the services text and time from that project's stored sessions, saves the invoices file,
 * and brings the invoices tab forward with the new row selected. Editing a cell recomputes the
 * money totals. deleteInvoice asks before removing the selected rows.
 */
#include <gtest/gtest.h>

#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

class ControllerInvoices : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();

    // Only the number is set, and it may be absent, so the numbering cases can include invoices
    // without one.
    InvoicePtr invoiceNumbered(OptText number) {
        InvoicePtr invoice = Invoice::create(c.recordContext());
        invoice->setInvoiceNumber(std::move(number));
        return invoice;
    }
    // Start and end default to 0, so a session built without them adds no time.
    SessionPtr session(OptText ref, OptDate sessionDate, OptText notes, Date start = 0.0,
                       Date end = 0.0) {
        SessionPtr s = makeSession(c.recordContext(), std::move(ref), start, end);
        s->setSessionDate(sessionDate);
        s->setTxtNotes(std::move(notes));
        return s;
    }
    void setDateFormat(const std::string& value) {
        MemoryLog log;
        // Writes the dateFormat setting straight into the settings file.
        SettingsFile(app.settingsPath(), log).writeSettings("dateFormat", value);
    }
    // One project "P1", selected on the projects table.
    ProjectPtr selectProject() {
        ProjectPtr project = makeProject(c.recordContext(), "P1", "Stock app", "Acme");
        project->setClientID(std::string("C1"));
        project->setStartDate(day(2007, 1, 1));
        project->setEndDate(day(2007, 1, 31));
        c.setProjects({project});
        app.projectsView.selectRow(0);
        return project;
    }
};

struct NumberCase {
    const char* name;
    // The numbers already in use, one invoice each; next is the number the new invoice should get.
    std::vector<OptText> numbers;
    const char* next;
};

void PrintTo(const NumberCase& nc, std::ostream* os) {
    *os << nc.name;
}

class InvoiceNumbering : public ControllerInvoices,
                         public ::testing::WithParamInterface<NumberCase> {};

TEST_P(InvoiceNumbering, TheNewInvoiceIsNumberedOneAboveTheHighestInUse) {
    InvoiceList invoices;
    for (const OptText& number : GetParam().numbers) invoices.push_back(invoiceNumbered(number));
    c.setInvoices(invoices);
    selectProject();
    c.addInvoice();
    ASSERT_EQ(c.arrInvoices().size(), invoices.size() + 1);
    EXPECT_EQ(c.arrInvoices().back()->invoiceNumber(), GetParam().next);
}

// A number is read from its leading integer: a leading space is skipped and trailing letters are
// ignored, so " 7b" counts as 7 and the next is 8. "A12" has no leading digit and "-4" is
// negative, and neither lifts the next number above 1. The order of the invoices makes no
// difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceNumbering,
    ::testing::Values(NumberCase{"first_ever", {}, "1"},
                      NumberCase{"three_and_ten", {"3", "10"}, "11"},
                      NumberCase{"highest_first", {"10", "3"}, "11"},
                      NumberCase{"no_leading_digit", {"A12"}, "1"},
                      NumberCase{"absent_and_negative", {std::nullopt, "-4"}, "1"},
                      NumberCase{"leading_space_trailing_letters", {" 7b", "6"}, "8"},
                      NumberCase{"largest_but_one", {"2147483646"}, "2147483647"}));

TEST_F(ControllerInvoices, AfterTheLargestNumberNoInvoiceIsMadeAndTheUserIsTold) {
    selectProject();
    // A number beyond 32 bits reads as the largest one.
    for (const char* highest : {"2147483647", "9999999999"}) {
        c.setInvoices({invoiceNumbered("1"), invoiceNumbered(highest)});
        c.addInvoice();
        EXPECT_EQ(c.arrInvoices().size(), 2u);
        EXPECT_FALSE(c.createInvoiceNumber().has_value());
    }
    ASSERT_EQ(app.alerts.shown().size(), 2u);
    EXPECT_EQ(app.alerts.shown()[0].title, test::text("invoiceNumbersUsedUp"));
}

TEST_F(ControllerInvoices, DeletingTheHighestNumberFreesIt) {
    c.setInvoices({invoiceNumbered("1"), invoiceNumbered("2")});
    app.selectTab(Tab::Invoices);
    app.invoicesView.selectRow(1);
    // Deleting "2" and then adding gives "2" again, because the number comes from the invoices
    // that are left.
    c.deleteInvoice();
    selectProject();
    c.addInvoice();
    EXPECT_EQ(c.arrInvoices().back()->invoiceNumber(), "2");
}

TEST_F(ControllerInvoices, ANewInvoiceBillsTheProjectsRecordedTimeAndListsItsSessions) {
    // Run under both settings, the services lines read "01/03/07" either way, so they do not
    // follow the date format.
    for (const char* setting : {"0", "1"}) {
        SCOPED_TRACE(setting);
        setDateFormat(setting);
        const ProjectPtr project = selectProject();
        // Not yet computed: the project holds "0" until its total is worked out.
        project->setTotalTime(std::string("0"));
        const Date jan3 = day(2007, 1, 3, 9);
        // Only P1's sessions count: Design (5400 s) and Review (930 s) make 6330 s, shown as
        // 1:45:30. Each line is a newline, the session's day, " - " and its notes, in stored
        // order.
        c.setStoredSessions({
            session("P1", jan3, "Design", jan3, jan3 + 5400.0),
            session("P2", day(2007, 1, 3), "Another project", jan3, jan3 + 99.0),
            session("P1", day(2007, 1, 4), "Review", jan3, jan3 + 930.0),
        });
        c.setInvoices({});
        // Starting from the clients tab shows that addInvoice switches to the invoices tab itself.
        app.tabView.forceSelectedIndex(tabIndex(Tab::Clients));

        c.addInvoice();

        ASSERT_EQ(c.arrInvoices().size(), 1u);
        const Invoice& invoice = *c.arrInvoices()[0];
        EXPECT_EQ(invoice.invoiceNotes(), "\n01/03/07 - Design\n01/04/07 - Review");
        EXPECT_EQ(invoice.totalTime(), "1:45:30");
        // The project's own total is worked out too, replacing its "0".
        EXPECT_EQ(project->totalTime(), "1:45:30");
        EXPECT_EQ(invoice.invoiceNumber(), "1");
        EXPECT_EQ(invoice.projectName(), "Stock app");
        EXPECT_EQ(invoice.clientName(), "Acme");
        EXPECT_EQ(invoice.projectID(), "P1");
        EXPECT_EQ(invoice.clientID(), "C1");
        // The start and end dates come from the project. The rate and money fields start at zero,
        // materials at "None", approval and check number at "-", and terms at "Net 15".
        EXPECT_EQ(invoice.startDate(), OptDate(day(2007, 1, 1)));
        EXPECT_EQ(invoice.endDate(), OptDate(day(2007, 1, 31)));
        EXPECT_EQ(invoice.approvalName(), "-");
        EXPECT_EQ(invoice.invoiceRate(), 0.0);
        for (const OptText& money :
             {invoice.SinvoiceRate(), invoice.StotalDue(), invoice.SgrandTotal(),
              invoice.SmaterialsTotal(), invoice.SinvoiceDeposit()})
            EXPECT_EQ(money, "0.00");
        EXPECT_EQ(invoice.invoiceMaterials(), "None");
        EXPECT_EQ(invoice.checkNumber(), "-");
        EXPECT_EQ(invoice.invoiceTerms(), "Net 15");
        EXPECT_EQ(invoice.invoiceDate(), OptDate(day(2026, 12, 11)));
        // The invoices tab comes to the front with the new invoice selected.
        EXPECT_EQ(app.tabView.selectedIndex(), tabIndex(Tab::Invoices));
        EXPECT_EQ(app.invoicesView.selectedRow(), 0);
    }
}

TEST_F(ControllerInvoices, AProjectWithoutSessionsOrIdentifierGetsAnEmptyServicesText) {
    const ProjectPtr project = selectProject();
    // First P1 has no session; then the project loses its identifier and the only session has no
    // reference either. Neither pairs them, so both invoices get "" and "0:0:0".
    c.setStoredSessions({session("P2", day(2007, 1, 3), "Not this project")});
    c.addInvoice();
    project->setProjectID(std::nullopt);
    c.setStoredSessions({session(std::nullopt, day(2007, 1, 3), "No project either")});
    c.addInvoice();
    ASSERT_EQ(c.arrInvoices().size(), 2u);
    for (const InvoicePtr& invoice : c.arrInvoices()) {
        EXPECT_EQ(invoice->invoiceNotes(), "");
        EXPECT_EQ(invoice->totalTime(), "0:0:0");
    }
}

TEST_F(ControllerInvoices, ASessionWithoutDateOrNotesIsLoggedAndKeepsItsLine) {
    selectProject();
    c.setStoredSessions(
        {session("P1", std::nullopt, "Undated"), session("P1", day(2007, 1, 4), std::nullopt)});
    app.log.clear();
    c.addInvoice();
    // A missing day leaves nothing before " - ", and missing notes leave nothing after it. Each
    // gap logs one line with this prefix, two in all.
    EXPECT_EQ(c.arrInvoices().back()->invoiceNotes(), "\n - Undated\n01/04/07 - ");
    EXPECT_EQ(app.log.countPrefix("main: Caught NSInvalidArgumentException: "), 2);
}

TEST_F(ControllerInvoices, WithoutASelectedProjectTheUserIsAskedToSelectOne) {
    // With no project row selected, an alert asks for one and no invoice is made.
    c.setProjects({makeProject(c.recordContext(), "P1")});
    app.projectsView.deselectAll();
    c.addInvoice();
    EXPECT_TRUE(c.arrInvoices().empty());
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    EXPECT_EQ(app.alerts.shown()[0].title, test::text("selProject"));
    EXPECT_EQ(app.alerts.shown()[0].message, test::text("selProjInvoice"));
}

TEST_F(ControllerInvoices, AddingSavesTheInvoicesFile) {
    selectProject();
    c.addInvoice();
    InvoiceList loaded;
    // Loading the invoices file back shows that addInvoice saved it at once.
    loadRecordList<Invoice>(app.dataFile(kInvoicesKind), "invoices", c.recordContext(), app.log,
                            0.0, loaded);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->invoiceNumber(), "1");
    EXPECT_EQ(loaded[0]->projectID(), "P1");
}

TEST_F(ControllerInvoices, EveryCellEditRecomputesTheTotals) {
    InvoicePtr invoice = invoiceNumbered("1");
    invoice->setTotalTime(std::string("1:30:0"));
    c.setInvoices({invoice});
    app.selectTab(Tab::Invoices);
    // 1:30:0 at rate 60 gives 90.00 for both totals. Adding 12.5 of materials lifts the grand
    // total to 102.50.
    c.setObjectValueForTableColumn(app.invoicesView, Value::number(60), {"invoiceRate"}, 0);
    EXPECT_EQ(invoice->StotalDue(), "90.00");
    EXPECT_EQ(invoice->SgrandTotal(), "90.00");
    c.setObjectValueForTableColumn(app.invoicesView, Value::number(12.5), {"materialsTotal"}, 0);
    EXPECT_EQ(invoice->SgrandTotal(), "102.50");
}

class InvoiceDeletion : public ControllerInvoices {
protected:
    void SetUp() override {
        c.setInvoices({invoiceNumbered("1"), invoiceNumbered("2"), invoiceNumbered("3"),
                       invoiceNumbered("4"), invoiceNumbered("5")});
        app.selectTab(Tab::Invoices);
        // Rows 1 and 3 hold invoices "2" and "4".
        app.invoicesView.selectRowIndexes({1, 3}, false);
    }
    std::vector<std::string> numbers() const {
        std::vector<std::string> out;
        // Dereferences each number; every invoice in this fixture has one.
        for (const InvoicePtr& invoice : c.arrInvoices()) out.push_back(*invoice->invoiceNumber());
        return out;
    }
};

TEST_F(InvoiceDeletion, ConfirmedRemovesExactlyTheSelectedRows) {
    // Answer 1 confirms the deletion.
    app.alerts.queueAnswer(1);
    c.deleteInvoice();
    EXPECT_EQ(numbers(), std::vector<std::string>({"1", "3", "5"}));
    EXPECT_EQ(app.alerts.shown().at(0).title, test::text("delInvoice"));
}

TEST_F(InvoiceDeletion, DeclinedOrOnAnotherTabNothingGoes) {
    // Answers 0 and -1 decline. On the projects tab, even answer 1 removes nothing. Three alerts
    // are shown in all, with no beep.
    app.alerts.queueAnswer(0);
    c.deleteInvoice();
    app.alerts.queueAnswer(-1);
    c.deleteInvoice();
    app.tabView.forceSelectedIndex(tabIndex(Tab::Projects));
    app.alerts.queueAnswer(1);
    c.deleteInvoice();
    EXPECT_EQ(numbers().size(), 5u);
    EXPECT_EQ(app.alerts.shown().size(), 3u);
    EXPECT_EQ(app.alerts.beeps(), 0);
}

TEST_F(InvoiceDeletion, NothingSelectedBeepsAndSaysWhatToSelect) {
    app.invoicesView.deselectAll();
    app.alerts.queueAnswer(1);
    // With nothing selected there is a beep, and the second alert shown asks the user to select.
    c.deleteInvoice();
    EXPECT_EQ(numbers().size(), 5u);
    EXPECT_EQ(app.alerts.beeps(), 1);
    ASSERT_EQ(app.alerts.shown().size(), 2u);
    EXPECT_EQ(app.alerts.shown()[1].title, test::text("selProject"));
    EXPECT_EQ(app.alerts.shown()[1].message, test::text("selProjInvoice"));
}

}  // namespace
}  // namespace billable
