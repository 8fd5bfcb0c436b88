/*
 * Drives the application controller through the headless app to check billing: which stored
 * sessions an invoice covers, how that coverage lives in the billing file beside the data files
 * and comes back after a restart, and what happens when that file is missing, damaged or changed
 * by someone else. Further tests cover invoice states and due dates, the billing report, the page
 * texts an issued invoice keeps, tax lines and the billing preferences. Every test starts from
 * project P1 selected on the projects table. Helpers add to the stored sessions, read and write
 * table cells through the controller as a table would, and restart the controller over the same
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "controller/invoice_page_texts.h"
#include "storage/billing_file.h"
#include "storage/billing_settings.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A project "P1" with stored sessions, selected on the projects table.
class ControllerBilling : public ::testing::Test {
protected:
    // Members are initialised in declaration order: the folder exists before the app is built over
    // it, and the app is started before SetUp runs, so `c` is usable there.
    std::string root = test::makeTempDirForCurrentTest();
    HeadlessApp app{root};
    // start() hands out a new controller each time, so after every restart the code reads `c`
    // afresh instead of keeping an earlier pointer.
    appController* c = &app.start();
    ProjectPtr project;

    void SetUp() override {
        // The client ID C1 links P1 to the client that the issued-invoice tests create under that
        // ID.
        project = makeProject(c->recordContext(), "P1", "Stock app", "Acme");
        project->setClientID(std::string("C1"));
        c->setProjects({project});
        app.projectsView.selectRow(0);
    }

    // A stored session of `minutes` on `day`, with notes and an identifier.
    SessionPtr session(const char* id, int dayOfMonth, int minutes, const char* notes,
                       const char* projectID = "P1") {
        // Every session starts at 9:00 on the given December 2026 day and runs for `minutes`. Its
        // session date is the start of that day, which is the date the invoice notes print. A null
        // `id` gives the session no identifier.
        const Date start = day(2026, 12, dayOfMonth, 9);
        SessionPtr s =
            makeSession(c->recordContext(), std::string(projectID), start, start + minutes * 60.0,
                        id ? OptText(std::string(id)) : std::nullopt);
        s->setSessionDate(day(2026, 12, dayOfMonth));
        s->setTxtNotes(std::string(notes));
        return s;
    }
    void store(SessionList sessions) {
        // Appends to what is already stored rather than replacing it, so calls add up in order.
        // The row numbers read from the all-sessions tab rely on that order.
        SessionList all = c->storedSessions();
        all.insert(all.end(), sessions.begin(), sessions.end());
        c->setStoredSessions(all);
    }

    // Puts the tab in front first, so the controller answers for that tab's rows as it would for
    // the user. A fresh table object is passed each time; only the column identifier and the row
    // are set.
    Value cell(Tab tab, std::string_view column, int row) {
        app.selectTab(tab);
        HeadlessTableView table{"any"};
        return c->objectValueForTableColumn(table, TableColumn{std::string(column)}, row);
    }
    void setCell(Tab tab, std::string_view column, int row, const Value& value) {
        app.selectTab(tab);
        HeadlessTableView table{"any"};
        c->setObjectValueForTableColumn(table, value, TableColumn{std::string(column)}, row);
    }
    // P1's unbilled time as "h:m:s" text, read from row 0 of the projects tab.
    std::string unbilled() { return cell(Tab::Projects, kUnbilledColumn, 0).asText().str(); }

    // Saves everything, ends the controller and starts another over the same folder.
    void restart() {
        // terminate saves, stop ends the controller, and start builds a new one that reads the
        // same folder. P1 is selected again so the invoicing calls act on it as before.
        app.terminate();
        app.stop();
        c = &app.start();
        app.projectsView.selectRow(0);
    }
    std::string billingPath() const { return app.dataFolder() + "/" + kBillingFileName; }
};

TEST_F(ControllerBilling, TwoUnbilledInvoicesInARowBillOnlyWhatCameBetween) {
    store({session("s1", 3, 60, "Design"), session("s2", 4, 30, "Review"),
           session("o1", 4, 45, "Other", "P2")});
    EXPECT_EQ(unbilled(), "1:30:0");

    // The invoice covers s1 and s2 only, since o1 belongs to P2. The notes hold one line per
    // session, dated mm/dd/yy. The start and end dates are the first and last session days.
    c->invoiceUnbilledTime();
    ASSERT_EQ(c->arrInvoices().size(), 1u);
    const InvoicePtr first = c->arrInvoices()[0];
    EXPECT_EQ(first->invoiceNumber(), "1");
    EXPECT_EQ(first->totalTime(), "1:30:0");
    EXPECT_EQ(first->invoiceNotes(), "\n12/03/26 - Design\n12/04/26 - Review");
    EXPECT_EQ(first->startDate(), day(2026, 12, 3));
    EXPECT_EQ(first->endDate(), day(2026, 12, 4));
    EXPECT_EQ(app.tabView.selectedIndex(), tabIndex(Tab::Invoices));
    EXPECT_EQ(unbilled(), "0:0:0");

    store({session("s3", 5, 15, "Fixes")});
    EXPECT_EQ(unbilled(), "0:15:0");
    // Row 0 is selected again before each invoicing call, as the cell reads in between switched
    // tabs.
    app.projectsView.selectRow(0);
    c->invoiceUnbilledTime();
    ASSERT_EQ(c->arrInvoices().size(), 2u);
    const InvoicePtr second = c->arrInvoices()[1];
    EXPECT_EQ(second->invoiceNumber(), "2");
    EXPECT_EQ(second->totalTime(), "0:15:0");
    EXPECT_EQ(second->invoiceNotes(), "\n12/05/26 - Fixes");
    // Its amounts follow from the rate, as for any invoice.
    setCell(Tab::Invoices, "invoiceRate", 1, Value::text("60"));
    // 0:15:0 is a quarter hour, and 0.25 × 60 = 15.00.
    EXPECT_EQ(second->StotalDue(), "15.00");

    // The session tables name the invoice that covers each session.
    EXPECT_EQ(cell(Tab::AllSessions, kInvoicedByColumn, 0), Value::text("1"));
    EXPECT_EQ(cell(Tab::AllSessions, kInvoicedByColumn, 2), Value());
    EXPECT_EQ(cell(Tab::AllSessions, kInvoicedByColumn, 3), Value::text("2"));

    // Nothing left: the user is told, and no invoice is made.
    app.projectsView.selectRow(0);
    c->invoiceUnbilledTime();
    EXPECT_EQ(c->arrInvoices().size(), 2u);
    ASSERT_FALSE(app.alerts.shown().empty());
    EXPECT_EQ(app.alerts.shown().back().title, "Nothing left to invoice");
}

TEST_F(ControllerBilling, AddInvoiceBillsTheWholeProjectAndDeletingAnInvoiceFreesItsSessions) {
    store({session("s1", 3, 60, "Design")});
    // s1 is covered by invoice 1. addInvoice then bills all of P1's time, s1 and s2, so s1 ends up
    // under two invoices.
    c->invoiceUnbilledTime();
    store({session("s2", 4, 30, "Review")});
    app.projectsView.selectRow(0);
    c->addInvoice();
    ASSERT_EQ(c->arrInvoices().size(), 2u);
    // The whole history, as before.
    EXPECT_EQ(c->arrInvoices()[1]->totalTime(), "1:30:0");
    EXPECT_EQ(c->arrInvoices()[1]->invoiceNotes(), "\n12/03/26 - Design\n12/04/26 - Review");
    EXPECT_EQ(unbilled(), "0:0:0");
    // A session covered twice shows the first invoice that covers it.
    EXPECT_EQ(cell(Tab::AllSessions, kInvoicedByColumn, 0), Value::text("1"));

    // The answer queued here is the one the deletion's alert takes; with it the invoice is
    // deleted, as the size check shows.
    app.alerts.queueAnswer(1);
    app.selectTab(Tab::Invoices);
    app.invoicesView.selectRow(1);
    c->deleteInvoice();
    ASSERT_EQ(c->arrInvoices().size(), 1u);
    // Deleting the whole-history invoice frees only s2 (30 minutes), since invoice 1 still covers
    // s1. Deleting invoice 1 as well frees all 1:30:0.
    EXPECT_EQ(unbilled(), "0:30:0");
    app.alerts.queueAnswer(1);
    app.selectTab(Tab::Invoices);
    app.invoicesView.selectRow(0);
    c->deleteInvoice();
    EXPECT_EQ(unbilled(), "1:30:0");
    EXPECT_EQ(cell(Tab::AllSessions, kInvoicedByColumn, 0), Value());
}

TEST_F(ControllerBilling, WhatAnInvoiceCoversSurvivesARestartAndAnEditedNumber) {
    store({session("s1", 3, 60, "Design"), session("s2", 4, 30, "Review")});
    c->invoiceUnbilledTime();
    // Renumbering the invoice carries its coverage with it. The billing file then holds the new
    // number, and the all-sessions tab shows it after the restart.
    setCell(Tab::Invoices, "invoiceNumber", 0, Value::text("2026-7"));
    restart();
    ASSERT_EQ(c->arrInvoices().size(), 1u);
    EXPECT_EQ(unbilled(), "0:0:0");
    EXPECT_EQ(cell(Tab::AllSessions, kInvoicedByColumn, 1), Value::text("2026-7"));

    // The billing file is read directly, without the controller. Its single entry names the
    // invoice, its project and the covered session IDs in the order they were stored.
    const std::vector<BillingEntry> entries = decodeBillingFile(fileBytes(billingPath()));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].invoiceNumber, "2026-7");
    EXPECT_EQ(entries[0].projectID, "P1");
    EXPECT_EQ(entries[0].sessionIDs, (std::vector<std::string>{"s1", "s2"}));
}

TEST_F(ControllerBilling, AMissingBillingFileCoversNothingAndDeletedSessionsAreIgnored) {
    store({session("s1", 3, 60, "Design"), session("s2", 4, 30, "Review")});
    c->addInvoice();
    restart();
    EXPECT_EQ(unbilled(), "0:0:0");

    // Without the file the invoice is there, covering nothing.
    std::filesystem::remove(billingPath());
    // Only stop is called here, not terminate, so nothing is written back and the controller
    // starts with no billing file at all.
    app.stop();
    c = &app.start();
    ASSERT_EQ(c->arrInvoices().size(), 1u);
    EXPECT_EQ(unbilled(), "1:30:0");

    // A file naming sessions that are gone, and an invoice that is gone.
    BillingEntry kept{"1", "P1", {"s2", "gone"}, InvoiceState::Draft, {}, {}, {}};
    BillingEntry orphan{"9", "P1", {"s1"}, InvoiceState::Paid, {}, {}, {}};
    // The same number on another project's invoice is another invoice.
    BillingEntry otherProject{"1", "P9", {"s1"}, InvoiceState::Paid, {}, {}, {}};
    app.stop();
    ASSERT_TRUE(
        writeFileAtomically(billingPath(), encodeBillingFile({orphan, otherProject, kept})).ok);
    c = &app.start();
    app.projectsView.selectRow(0);
    EXPECT_EQ(unbilled(), "1:0:0");
    c->invoiceUnbilledTime();
    ASSERT_EQ(c->arrInvoices().size(), 2u);
    EXPECT_EQ(c->arrInvoices()[1]->totalTime(), "1:0:0");
    restart();
    const std::vector<BillingEntry> entries = decodeBillingFile(fileBytes(billingPath()));
    // After the save, only the two invoices that exist have entries: invoice 1 first, then the new
    // one covering s1. The orphan and the P9 entry are not written back.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].invoiceNumber, "1");
    EXPECT_EQ(entries[1].sessionIDs, (std::vector<std::string>{"s1"}));
}

TEST_F(ControllerBilling, ADamagedBillingFileIsKeptAsideAndToldNeverOverwrittenUnseen) {
    store({session("s1", 3, 60, "Design")});
    c->addInvoice();
    restart();
    app.stop();
    // The first 20 bytes of a valid file, so the file is cut off mid-way and cannot be decoded.
    const std::string damaged = fileBytes(billingPath()).substr(0, 20);
    {
        std::ofstream out(billingPath(), std::ios::binary | std::ios::trunc);
        out << damaged;
    }
    c = &app.start();
    // The notice is checked after windowDidShow, and it names the file's full path.
    c->windowDidShow();
    ASSERT_FALSE(app.notices.shown().empty());
    EXPECT_NE(app.notices.shown()[0].message.find(billingPath()), std::string::npos);
    std::string aside;
    for (const auto& entry : std::filesystem::directory_iterator(app.dataFolder()))
        if (entry.path().filename().string().starts_with("billing.plist.unreadable-"))
            aside = entry.path().string();
    ASSERT_FALSE(aside.empty());
    // The unreadable file is moved aside under a name beginning "billing.plist.unreadable-", and
    // its bytes stay exactly as they were.
    EXPECT_EQ(fileBytes(aside), damaged);
    // The invoices are all there; they cover nothing now.
    ASSERT_EQ(c->arrInvoices().size(), 1u);
    EXPECT_EQ(unbilled(), "1:0:0");
    // The next save writes a readable file; the damaged bytes stay aside.
    restart();
    EXPECT_NO_THROW(decodeBillingFile(fileBytes(billingPath())));
    EXPECT_EQ(fileBytes(aside), damaged);
}

TEST_F(ControllerBilling, ABillingFileChangedBehindOurBackIsKeptAsideBeforeASave) {
    store({session("s1", 3, 60, "Design")});
    c->addInvoice();
    // The first post saves what the controller holds. Another writer then replaces the file with
    // an empty list before the state edit is saved by the second post.
    app.notifications.post(kDataAddedNotification, c);
    const std::string theirs = encodeBillingFile({});
    ASSERT_TRUE(writeFileAtomically(billingPath(), theirs).ok);
    setCell(Tab::Invoices, kStateColumn, 0, Value::text("Paid"));
    app.notifications.post(kDataAddedNotification, c);
    // `told` stays true once any notice names the billing file's path.
    bool told = false;
    for (const auto& notice : app.notices.shown())
        told = told || notice.message.find(billingPath()) != std::string::npos;
    EXPECT_TRUE(told);
    bool keptAside = false;
    // The test expects the other writer's bytes to be kept under a name beginning
    // "billing.plist.changed-" before the controller writes its own.
    for (const auto& entry : std::filesystem::directory_iterator(app.dataFolder()))
        if (entry.path().filename().string().starts_with("billing.plist.changed-"))
            keptAside = fileBytes(entry.path().string()) == theirs;
    EXPECT_TRUE(keptAside);
}

TEST_F(ControllerBilling, IdentifiersThatReadAsTheSameNumberAreStillDifferentSessions) {
    const std::string longest = "123456789012345678901";
    // "7" and "007" read as the same number, and the longest ID has 21 digits. Coverage must
    // compare IDs as text, so that "007" and "8" stay unbilled: 30 + 5 = 35 minutes.
    store({session("7", 3, 60, "a"), session("007", 3, 30, "b"),
           session(longest.c_str(), 3, 15, "c"), session("8", 3, 5, "d")});
    InvoicePtr invoice = Invoice::create(c->recordContext());
    invoice->setInvoiceNumber(std::string("1"));
    invoice->setProjectID(std::string("P1"));
    c->setInvoices({invoice});
    // Saves the invoice, so a controller started over this folder knows invoice 1 of P1 before the
    // billing file is written by hand.
    app.notifications.post(kDataAddedNotification, c);
    app.stop();
    ASSERT_TRUE(
        writeFileAtomically(
            billingPath(),
            encodeBillingFile({{"1", "P1", {"7", longest}, InvoiceState::Draft, {}, {}, {}}}))
            .ok);
    c = &app.start();
    app.projectsView.selectRow(0);
    EXPECT_EQ(unbilled(), "0:35:0");
    c->invoiceUnbilledTime();
    ASSERT_EQ(c->arrInvoices().size(), 2u);
    // The new invoice covers only the two unbilled sessions, b and d, in stored order.
    EXPECT_EQ(c->arrInvoices()[1]->invoiceNotes(), "\n12/03/26 - b\n12/03/26 - d");
    EXPECT_EQ(unbilled(), "0:0:0");
}

TEST_F(ControllerBilling, BillingLeavesTheDataFilesByteForByteAsTheyWere) {
    app.stop();
    const std::filesystem::path fixtures = std::filesystem::path(BILLABLE_FIXTURES_DIR) / "saved";
    // The saved fixtures replace the data files while the app is stopped. The next start reads
    // them, and they hold at least one invoice.
    for (const char* name : {"clients.hvd", "projects.hvd", "sessions.hvd", "invoices.hvd"})
        std::filesystem::copy_file(fixtures / name, std::filesystem::path(app.dataFolder()) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    c = &app.start();
    ASSERT_FALSE(c->arrInvoices().empty());
    // Only what the billing file holds changes: a state, a paid day, an issued page.
    setCell(Tab::Invoices, kStateColumn, 0, Value::text("Issued"));
    setCell(Tab::Invoices, kDatePaidColumn, 1, Value::date(day(2026, 12, 1)));
    restart();
    // (The projects file takes the totals worked out at start-up, as it always has.)
    for (const char* name : {"clients.hvd", "sessions.hvd", "invoices.hvd"})
        EXPECT_TRUE(fileBytes(app.dataFolder() + "/" + name) ==
                    fileBytes((fixtures / name).string()))
            << name;
    // Row 0 was set to Issued but reads Overdue: its due date has passed by the clock's day. Row 1
    // reads Paid because it has a paid date. Both come back from the billing file after the
    // restart.
    EXPECT_EQ(cell(Tab::Invoices, kStateColumn, 0), Value::text("Overdue"));
    EXPECT_EQ(cell(Tab::Invoices, kStateColumn, 1), Value::text("Paid"));
}

// One due-date case: terms text and the expected day in January 2027, for an invoice dated 1
// January.
struct DueCase {
    const char* terms;
    std::optional<int> dueDay;  // in January 2027; nothing: no due date
};

// Lets GoogleTest name each case by its terms text in its output.
void PrintTo(const DueCase& dc, std::ostream* os) {
    *os << '"' << dc.terms << '"';
}

class DueDates : public ControllerBilling, public ::testing::WithParamInterface<DueCase> {};

TEST_P(DueDates, TheDueDateIsTheInvoiceDatePlusTheDaysOfItsTerms) {
    InvoicePtr invoice = Invoice::create(c->recordContext());
    invoice->setInvoiceDate(day(2027, 1, 1));
    invoice->setInvoiceTerms(std::string(GetParam().terms));
    c->setInvoices({invoice});
    const Value due = cell(Tab::Invoices, kDueDateColumn, 0);
    if (GetParam().dueDay) {
        ASSERT_TRUE(due.isDate());
        EXPECT_EQ(due.asDate(), day(2027, 1, *GetParam().dueDay));
    } else {
        EXPECT_TRUE(due.isNone());
    }
}

// Net 15 gives 1 + 15 = 16 January, and Net 30 gives 31 January. "2/10 Net 20" takes its Net days,
// so 21 January. "Due on receipt" and empty terms give no due date.
INSTANTIATE_TEST_SUITE_P(Terms, DueDates,
                         ::testing::Values(DueCase{"Net 15", 16}, DueCase{"Net 30", 31},
                                           DueCase{"Due on receipt", std::nullopt},
                                           DueCase{"2/10 Net 20", 21}, DueCase{"", std::nullopt}));

TEST_F(ControllerBilling, StatesAreEditedInTheTableAndOverdueFollowsFromTheDueDate) {
    InvoicePtr invoice = Invoice::create(c->recordContext());
    invoice->setInvoiceNumber(std::string("1"));
    invoice->setInvoiceDate(day(2026, 11, 1));  // Net 15: due on 16 November
    c->setInvoices({invoice});
    // A new invoice starts as Draft.
    EXPECT_EQ(cell(Tab::Invoices, kStateColumn, 0), Value::text("Draft"));

    // A leading space and lower case are accepted. Issuing also records the page texts, which
    // issuedTexts then returns.
    setCell(Tab::Invoices, kStateColumn, 0, Value::text(" issued"));
    // Issued, unpaid and past its due date (the clock stands on 11 December).
    EXPECT_EQ(cell(Tab::Invoices, kStateColumn, 0), Value::text("Overdue"));
    EXPECT_TRUE(c->billing().issuedTexts(*invoice));

    setCell(Tab::Invoices, kStateColumn, 0, Value::text("Paid"));
    EXPECT_EQ(cell(Tab::Invoices, kStateColumn, 0), Value::text("Paid"));
    // Marking the invoice Paid dates the payment on the clock's day. A paid date given with an
    // hour (15:00) is kept as the start of its day.
    EXPECT_EQ(cell(Tab::Invoices, kDatePaidColumn, 0), Value::date(day(2026, 12, 11)));
    setCell(Tab::Invoices, kDatePaidColumn, 0, Value::date(day(2026, 12, 2, 15)));
    EXPECT_EQ(cell(Tab::Invoices, kDatePaidColumn, 0), Value::date(day(2026, 12, 2)));

    // A word that is no state is refused, and the invoice keeps its state.
    const std::size_t alerts = app.alerts.shown().size();
    setCell(Tab::Invoices, kStateColumn, 0, Value::text("settled"));
    EXPECT_EQ(app.alerts.shown().size(), alerts + 1);
    EXPECT_EQ(cell(Tab::Invoices, kStateColumn, 0), Value::text("Paid"));

    restart();
    // The state and the paid day outlive a restart, so both are saved.
    EXPECT_EQ(cell(Tab::Invoices, kStateColumn, 0), Value::text("Paid"));
    EXPECT_EQ(cell(Tab::Invoices, kDatePaidColumn, 0), Value::date(day(2026, 12, 2)));
}

TEST_F(ControllerBilling, TheReportSumsUnbilledTimeByClientAndInvoicesByWhereTheyStand) {
    ClientPtr acme = Client::create(c->recordContext());
    acme->setClientID(std::string("C1"));
    acme->setCompanyName(std::string("Acme"));
    c->setClients({acme});
    // P2's client is known by its name alone.
    c->setProjects({project, makeProject(c->recordContext(), "P2", "Shop", "Bolt")});
    store({session("s1", 3, 60, "Design"), session("s2", 4, 30, "Review"),
           session("o1", 4, 45, "Other", "P2")});
    // The invoice covers s1 + s2 (1:30); at rate 60 its total is 90, the Draft total below.
    c->invoiceUnbilledTime();  // P1's 1:30 billed, dated today (11 December)
    setCell(Tab::Invoices, "invoiceRate", 0, Value::text("60"));
    store({session("s3", 5, 15, "Fixes")});

    InvoicePtr overdue = Invoice::create(c->recordContext());
    overdue->setInvoiceNumber(std::string("2"));
    overdue->setInvoiceDate(day(2026, 11, 1));
    InvoicePtr paid = Invoice::create(c->recordContext());
    paid->setInvoiceNumber(std::string("3"));
    paid->setInvoiceDate(day(2026, 12, 1));
    InvoiceList invoices = c->arrInvoices();
    invoices.push_back(overdue);
    invoices.push_back(paid);
    c->setInvoices(invoices);
    // No time on these two: their totals are their materials.
    setCell(Tab::Invoices, "materialsTotal", 1, Value::text("40"));
    setCell(Tab::Invoices, "materialsTotal", 2, Value::text("25.50"));
    setCell(Tab::Invoices, kStateColumn, 1, Value::text("issued"));
    setCell(Tab::Invoices, kStateColumn, 2, Value::text("paid"));

    ReportRequest all{day(2026, 11, 1), day(2026, 12, 31), ReportGroup::Client};
    const BillingReport report = c->billingReport(all);
    ASSERT_EQ(report.unbilledByClient.size(), 2u);
    EXPECT_EQ(report.unbilledByClient[0].label, "Acme");
    EXPECT_EQ(report.unbilledByClient[0].seconds, 15 * 60);
    // Acme's unbilled time is s3's 15 minutes. At 60 an hour, 0.25 × 60 = 15. Bolt's P2 has no
    // invoice and so no rate, and its amount is empty. The total is 900 + 2700 = 3600 seconds.
    EXPECT_EQ(report.unbilledByClient[0].amount, 15.0);  // at the rate of P1's latest invoice
    EXPECT_EQ(report.unbilledByClient[1].label, "Bolt");
    EXPECT_EQ(report.unbilledByClient[1].seconds, 45 * 60);
    EXPECT_FALSE(report.unbilledByClient[1].amount);
    EXPECT_EQ(report.unbilledSeconds, 60 * 60);

    // byStanding is indexed by the standing's enum value.
    const auto standing = [&](const BillingReport& r, InvoiceStanding s) {
        return r.byStanding[static_cast<std::size_t>(s)];
    };
    EXPECT_EQ(standing(report, InvoiceStanding::Draft).invoices, 1u);
    EXPECT_DOUBLE_EQ(standing(report, InvoiceStanding::Draft).total, 90.0);
    EXPECT_EQ(standing(report, InvoiceStanding::Issued).invoices, 0u);
    EXPECT_EQ(standing(report, InvoiceStanding::Overdue).invoices, 1u);
    EXPECT_DOUBLE_EQ(standing(report, InvoiceStanding::Overdue).total, 40.0);
    EXPECT_EQ(standing(report, InvoiceStanding::Paid).invoices, 1u);
    EXPECT_DOUBLE_EQ(standing(report, InvoiceStanding::Paid).total, 25.5);
    EXPECT_EQ(report.invoices, 3u);
    // 90 (draft) + 40 (overdue) + 25.50 (paid) = 155.50.
    EXPECT_DOUBLE_EQ(report.invoicedTotal, 155.5);

    // The invoices counted are those dated in the days asked for; unbilled time is all of it.
    const BillingReport november =
        c->billingReport({day(2026, 11, 1), day(2026, 11, 30), ReportGroup::Client});
    EXPECT_EQ(november.invoices, 1u);
    EXPECT_EQ(standing(november, InvoiceStanding::Overdue).invoices, 1u);
    EXPECT_EQ(november.unbilledSeconds, 60 * 60);
}

// An invoice for client C1 ("1 Old Street") on the invoices tab, selected.
class IssuedInvoices : public ControllerBilling {
protected:
    ClientPtr client;
    InvoicePtr invoice;

    void SetUp() override {
        // The base SetUp runs first, so P1 exists and is selected before its client and invoice
        // are added.
        ControllerBilling::SetUp();
        client = Client::create(c->recordContext());
        client->setClientID(std::string("C1"));
        client->setStreet(std::string("1 Old Street"));
        c->setClients({client});
        store({session("s1", 3, 60, "Design")});
        c->addInvoice();
        invoice = c->arrInvoices()[0];
        app.selectTab(Tab::Invoices);
        app.invoicesView.selectRow(0);
    }
    // Opens the invoice window to read the address field and closes it again, so each call sees
    // what the sheet fills in at that moment.
    std::string shownStreet() {
        c->raiseInvoiceWindow();
        std::string street = app.invoiceSheet.txtClientAddress.stringValue();
        c->endInvoiceWindow();
        return street;
    }
};

TEST_F(IssuedInvoices, PrintingIssuesTheInvoiceWhichThenKeepsItsTextsUntilReissued) {
    // A print the person cancels issues nothing.
    app.printing.setResult({true, {}, true});
    c->raiseInvoiceWindow();
    c->print();
    EXPECT_FALSE(c->billing().issuedTexts(*invoice));
    app.printing.setResult({});
    c->print();
    ASSERT_TRUE(c->billing().issuedTexts(*invoice));
    // A successful print also puts a note about the issue on the sheet.
    EXPECT_FALSE(app.invoiceSheet.txtIssuedNote.stringValue().empty());
    c->endInvoiceWindow();
    EXPECT_EQ(cell(Tab::Invoices, kStateColumn, 0), Value::text("Issued"));

    client->setStreet(std::string("2 New Road"));
    setCell(Tab::Invoices, "invoiceRate", 0, Value::text("80"));
    app.selectTab(Tab::Invoices);
    EXPECT_EQ(shownStreet(), "1 Old Street");
    c->raiseInvoiceWindow();
    // The rate field still shows the rate the page had when issued, not the 80 just set.
    EXPECT_EQ(app.invoiceSheet.txtRate.stringValue(), "0.00");
    c->endInvoiceWindow();

    // The issued texts outlive a restart.
    restart();
    app.selectTab(Tab::Invoices);
    app.invoicesView.selectRow(0);
    EXPECT_EQ(shownStreet(), "1 Old Street");

    // Re-issue records what the page says now.
    c->raiseInvoiceWindow();
    // Re-issuing replaces the recorded texts with the current page, new street and rate 80.00
    // included, and later openings show them.
    c->reissueInvoice();
    EXPECT_EQ(app.invoiceSheet.txtClientAddress.stringValue(), "2 New Road");
    EXPECT_EQ(app.invoiceSheet.txtRate.stringValue(), "80.00");
    c->endInvoiceWindow();
    EXPECT_EQ(shownStreet(), "2 New Road");
}

TEST_F(IssuedInvoices, SavingAsPdfIssuesButAFailedSaveDoesNot) {
    c->raiseInvoiceWindow();
    // The save panel is answered with a path each time. The first print result fails with "disk
    // full", so nothing is issued; the second succeeds.
    app.panels.queueSaveResult(root + "/out.pdf");
    app.printing.setResult({false, "disk full"});
    c->saveInvoiceAsPDF();
    EXPECT_FALSE(c->billing().issuedTexts(*invoice));
    app.panels.queueSaveResult(root + "/out.pdf");
    app.printing.setResult({});
    c->saveInvoiceAsPDF();
    EXPECT_TRUE(c->billing().issuedTexts(*invoice));
    c->endInvoiceWindow();
}

// The page of an invoice at rate 50 for 2:15:30, materials 20.5 and deposit 50, with the billing
// settings of each case.
struct TaxCase {
    // Each case gives the settings' tax rate and the texts expected on the page; an empty text
    // means the line is blank.
    const char* name;
    const char* taxRate;  // as the settings hold it; nullptr: none
    const char *taxLabel, *netTotal, *taxAmount, *grossTotal, *amountDue;
};

void PrintTo(const TaxCase& tc, std::ostream* os) {
    *os << tc.name;
}

class InvoicePageTexts : public ControllerBilling, public ::testing::WithParamInterface<TaxCase> {};

TEST_P(InvoicePageTexts, TaxLinesFollowTheRateWhileTheStoredAmountsStayAsTheyWere) {
    const TaxCase& tc = GetParam();
    MemoryLog log;
    // A second handle on the app's settings file. The values are written before the window is
    // raised, so the page reads them when it is filled in.
    SettingsFile settings(app.settingsPath(), log);
    ASSERT_TRUE(settings.writeSettings("currencySymbol", "€"));
    ASSERT_TRUE(settings.writeSettings("taxName", "VAT"));
    ASSERT_TRUE(settings.writeSettings("taxNumber", "DE 123"));
    ASSERT_TRUE(settings.writeSettings("paymentDetails", "Bank A\nIBAN 1"));
    if (tc.taxRate) {
        ASSERT_TRUE(settings.writeSettings("taxRate", tc.taxRate));
    }
    ClientPtr client = Client::create(c->recordContext());
    client->setClientID(std::string("C1"));
    client->setCountry(std::string("Ireland"));
    c->setClients({client});
    InvoicePtr invoice = Invoice::create(c->recordContext());
    invoice->setClientID(std::string("C1"));
    invoice->setInvoiceDate(day(2026, 12, 1));
    invoice->setInvoiceTerms(std::string("Net 30"));
    invoice->setTotalTime(std::string("2:15:30"));
    invoice->setMaterialsTotal(20.5f);
    invoice->setInvoiceDeposit(50.0f);
    invoice->setInvoiceRate(50.0);
    c->setInvoices({invoice});
    app.selectTab(Tab::Invoices);
    app.invoicesView.selectRow(0);
    c->raiseInvoiceWindow();
    const HeadlessInvoiceSheet& sheet = app.invoiceSheet;
    EXPECT_EQ(sheet.txtCurrency.stringValue(), "€");
    EXPECT_EQ(sheet.txtDecimalHours.stringValue(), "2.26");
    // Dated 1 December with Net 30: due 31 December.
    EXPECT_EQ(sheet.txtDueDate.stringValue(), "12/31/26");
    EXPECT_EQ(sheet.txtClientCountry.stringValue(), "Ireland");
    EXPECT_EQ(sheet.txtMyTaxNumber.stringValue(), "DE 123");
    EXPECT_EQ(sheet.txtPaymentDetails.stringValue(), "Bank A\nIBAN 1");
    EXPECT_EQ(sheet.txtTaxLabel.stringValue(), tc.taxLabel);
    EXPECT_EQ(sheet.txtNetTotal.stringValue(), tc.netTotal);
    EXPECT_EQ(sheet.txtTaxAmount.stringValue(), tc.taxAmount);
    EXPECT_EQ(sheet.txtGrossTotal.stringValue(), tc.grossTotal);
    EXPECT_EQ(sheet.txtAmountDue.stringValue(), tc.amountDue);
    // The invoice's own amounts are the same with tax or without.
    EXPECT_EQ(sheet.txtTotalDue.stringValue(), "83.42");
    EXPECT_EQ(invoice->SgrandTotal(), "83.42");
    c->endInvoiceWindow();
}

// 2:15:30 is 2.2583 hours, which shows as 2.26. Hours × 50 = 112.92, plus 20.50 of materials gives
// a net of 133.42. At 19 % the tax is 25.35 and the gross 158.77; less the 50 deposit, 108.77 is
// due. At 8.25 % the tax is 11.01, the gross 144.43 and 94.43 is due. The label takes the
// settings' tax name, VAT, in every case. A rate that cannot be read as a number gives no tax
// lines.
INSTANTIATE_TEST_SUITE_P(
    Rates, InvoicePageTexts,
    ::testing::Values(TaxCase{"none", nullptr, "", "", "", "", ""},
                      TaxCase{"vat_19", "19", "VAT 19 %", "133.42", "25.35", "158.77", "108.77"},
                      TaxCase{"sales_8_25", "8.25", "VAT 8.25 %", "133.42", "11.01", "144.43",
                              "94.43"},
                      TaxCase{"unreadable_is_none", "a lot", "", "", "", "", ""}));

// Hours, minutes and seconds become hours to two places. 1:01:07 is 1 + 1/60 + 7/3600 = 1.0186,
// which shows as 1.02. Negative parts count as such (-1.50). A fourth part adds nothing: 1:2:3
// alone is 1.034, shown as 1.03. A single part or no text gives empty.
TEST(DecimalHours, ReadTheDurationTextAsTheInvoiceDoes) {
    const std::pair<OptText, const char*> cases[] = {
        {std::string("1:01:07"), "1.02"},
        {std::string("2:15:30"), "2.26"},
        {std::string("0:0:0"), "0.00"},
        {std::string("-1:-30:0"), "-1.50"},
        {std::string("1:2:3:4"), "1.03"},
        {std::string("0"), ""},
        {std::nullopt, ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(decimalHoursText(text), expected) << text.value_or("(absent)");
}

TEST_F(ControllerBilling, BillingPreferencesAreSavedInTheSettingsAndABadRateIsRefused) {
    c->showPreferenceController();
    HeadlessPreferencesWindow& window = *app.preferencesWindow();
    window.txtCurrencyCode.setStringValue("EUR");
    window.txtCurrencySymbol.setStringValue("€");
    window.txtTaxName.setStringValue("Sales tax");
    // A comma as the decimal mark and a trailing percent sign are both accepted: 8.25 is stored.
    window.txtTaxRate.setStringValue("8,25 %");
    window.txtTaxNumber.setStringValue("12-345");
    window.txtPaymentDetails.setString("Bank\nAccount 1\nRef: invoice number");
    app.preferences()->saveChanges();
    MemoryLog log;
    SettingsFile settings(app.settingsPath(), log);
    const BillingSettings saved = readBillingSettings(settings);
    EXPECT_EQ(saved.currencyCode, "EUR");
    EXPECT_EQ(saved.currencySymbol, "€");
    EXPECT_EQ(saved.taxName, "Sales tax");
    EXPECT_EQ(saved.taxRate, 8.25);
    EXPECT_EQ(saved.taxNumber, "12-345");
    EXPECT_EQ(saved.paymentDetails, "Bank\nAccount 1\nRef: invoice number");

    window.txtTaxRate.setStringValue("120");
    window.txtTaxName.setStringValue("VAT");
    // A 120 % rate is refused with an alert that quotes it, and the stored rate stays 8.25. The
    // tax name saved in the same call is still stored.
    app.preferences()->saveChanges();
    ASSERT_FALSE(app.alerts.shown().empty());
    EXPECT_NE(app.alerts.shown().back().message.find("120"), std::string::npos);
    EXPECT_EQ(readBillingSettings(settings).taxRate, 8.25);
    EXPECT_EQ(readBillingSettings(settings).taxName, "VAT");

    // Emptied, the rate is no tax at all.
    window.txtTaxRate.setStringValue("");
    app.preferences()->saveChanges();
    EXPECT_FALSE(readBillingSettings(settings).taxRate);
}

}  // namespace
}  // namespace billable
