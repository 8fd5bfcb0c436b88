// The billing road through the real windows: a client and a project, sessions stamped with the
// clock button, Invoices > Invoice Unbilled Time (Ctrl+Shift+I) twice with a session recorded in
// between, the Unbilled column and the sessions' invoice numbers, the invoice saved as a PDF
// (which issues it), the client's street changed and the issued invoice unchanged, its state
// typed into the invoices table, and the billing file read back after quitting.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

#include "desktop/invoice_box.h"
#include "desktop/table_adapter.h"
#include "gui/gui_test_support.h"
#include "storage/billing_file.h"

using namespace billable;
using namespace billable::guitest;

class BillingRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(privateHome().isValid());
        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
                 "pdftotext (poppler-utils, installed by scripts/install-deps.sh) is needed");
    }
    void unbilledTimeIssuedInvoicesAndStates();
};

namespace {

// One more session of the selected project, stamped by two presses of its clock button.
void stampSession(AppUnderTest& t, double seconds) {
    auto* tabs = t.child<QTabWidget>("mainTabView");
    QTableView* projects = t.tableOf(Tab::Projects);
    tabs->setCurrentIndex(tabIndex(Tab::Projects));
    clickCell(projects, cellAt(projects, 0, columns::projects(), "projectName"));
    QTest::mouseClick(t.child<QPushButton>("addSession"), Qt::LeftButton);
    QTableView* sessions = t.tableOf(Tab::Sessions);
    const int row = sessions->model()->rowCount() - 1;
    const QModelIndex clock = cellAt(sessions, row, columns::sessions(), "startClock");
    clickCell(sessions, clock);
    t.clock.advance(seconds);
    clickCell(sessions, clock);
    t.clock.advance(60);
}

QString cellText(QTableView* view, int row, const ColumnList& columns, const char* key) {
    return cellAt(view, row, columns, key).data().toString();
}

}  // namespace

void BillingRoadTest::unbilledTimeIssuedInvoicesAndStates() {
    AppUnderTest t("billing");
    // A business profile saved before.
    ProfilePtr profile = Profile::create(t.controller().recordContext());
    profile->setProfileName(std::string("Ana Design Studio"));
    profile->setProfileEmail(std::string("ana@example.org"));
    QVERIFY(writeFileAtomically(t.dataFile("profiles.hvd"),
                                encodeRecordList("profile", ProfileList{profile}))
                .ok);
    QVERIFY(t.showAndActivate());
    auto* tabs = t.child<QTabWidget>("mainTabView");
    addClientAndProject(t, "Blue Heron Cafe", "Menu website");
    QTableView* clients = t.tableOf(Tab::Clients);
    tabs->setCurrentIndex(tabIndex(Tab::Clients));
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "streetAddress"),
                         "12 Harbour Road"));
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "country"), "Ireland"));

    stampSession(t, 3600);
    stampSession(t, 1800);
    QTableView* projects = t.tableOf(Tab::Projects);
    tabs->setCurrentIndex(tabIndex(Tab::Projects));
    QCOMPARE(cellText(projects, 0, columns::projects(), "unbilledTime"), QString("1:30:0"));

    // Invoice Unbilled Time (Ctrl+Shift+I) bills the two sessions.
    clickCell(projects, cellAt(projects, 0, columns::projects(), "projectName"));
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    QCOMPARE(tabs->currentIndex(), tabIndex(Tab::Invoices));
    QTableView* invoices = t.tableOf(Tab::Invoices);
    QCOMPARE(invoices->model()->rowCount(), 1);
    QCOMPARE(cellText(invoices, 0, columns::invoices(), "totalTime"), QString("1:30:0"));
    tabs->setCurrentIndex(tabIndex(Tab::Projects));
    QCOMPARE(cellText(projects, 0, columns::projects(), "unbilledTime"), QString("0:0:0"));

    // A session recorded since, billed by the next one alone, from the menu.
    stampSession(t, 900);
    tabs->setCurrentIndex(tabIndex(Tab::Projects));
    QCOMPARE(cellText(projects, 0, columns::projects(), "unbilledTime"), QString("0:15:0"));
    clickCell(projects, cellAt(projects, 0, columns::projects(), "projectName"));
    QAction* menuItem = t.window().findChild<QAction*>("actionInvoiceUnbilledTime");
    QVERIFY(menuItem);
    QCOMPARE(menuItem->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    tabs->setCurrentIndex(tabIndex(Tab::Invoices));
    QTest::mouseClick(t.child<QPushButton>("invoiceUnbilledTime"), Qt::LeftButton);
    QCOMPARE(invoices->model()->rowCount(), 2);
    QCOMPARE(cellText(invoices, 1, columns::invoices(), "totalTime"), QString("0:15:0"));
    QCOMPARE(t.child<QPushButton>("invoiceUnbilledTime")->accessibleName(),
             QString("Invoice Unbilled Time"));

    // The stored sessions (newest first) name the invoice that covers each.
    tabs->setCurrentIndex(tabIndex(Tab::AllSessions));
    QTableView* all = t.tableOf(Tab::AllSessions);
    QCOMPARE(all->model()->rowCount(), 3);
    QCOMPARE(cellText(all, 0, columns::allSessions(), "invoicedBy"), QString("2"));
    QCOMPARE(cellText(all, 1, columns::allSessions(), "invoicedBy"), QString("1"));
    QCOMPARE(cellText(all, 2, columns::allSessions(), "invoicedBy"), QString("1"));

    // The first invoice, with a rate, saved as a PDF: that issues it.
    tabs->setCurrentIndex(tabIndex(Tab::Invoices));
    QVERIFY(typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceRate"), "60"));
    QCOMPARE(cellText(invoices, 0, columns::invoices(), "invoiceState"), QString("Draft"));
    clickCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceNumber"));
    QTest::mouseClick(t.child<QPushButton>("raiseInvoiceWindow"), Qt::LeftButton);
    QDialog* sheet = t.window().invoiceSheet();
    QTRY_VERIFY(sheet->isVisible());
    auto* note = sheet->findChild<QLabel*>("issuedNote");
    QVERIFY(note->text().isEmpty());
    const QString pdf = t.root + "/Invoice 1.pdf";
    t.app->panels().setNextPath(pdf.toStdString());
    QTest::mouseClick(sheet->findChild<QPushButton*>("saveInvoiceAsPDF"), Qt::LeftButton);
    QVERIFY(note->text().startsWith("Issued on"));
    const QString text = pdfText(pdf);
    for (const char* expected :
         {"ana@example.org", "12 Harbour Road", "Ireland", "DUE DATE", "1:30:0 = 1.50 h"})
        QVERIFY2(text.contains(expected), qPrintable(expected + ("\n" + text)));
    QVERIFY2(text.contains(QRegularExpression("Sub-total 1\\.50 h × 60\\.00\\s+90\\.00")),
             qPrintable(text));
    QTest::mouseClick(sheet->findChild<QPushButton*>("endInvoiceWindow"), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(cellText(invoices, 0, columns::invoices(), "invoiceState"), QString("Issued"));

    // The client moves: the issued invoice still shows where it was sent.
    tabs->setCurrentIndex(tabIndex(Tab::Clients));
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "streetAddress"),
                         "3 New Quay"));
    tabs->setCurrentIndex(tabIndex(Tab::Invoices));
    clickCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceNumber"));
    QTest::mouseClick(t.child<QPushButton>("raiseInvoiceWindow"), Qt::LeftButton);
    QTRY_VERIFY(sheet->isVisible());
    InvoiceBox* box = t.window().invoiceBox();
    QCOMPARE(box->data()[InvoiceField::ClientAddress], QString("12 Harbour Road"));
    QVERIFY(box->accessibleDescription().contains("Due date"));
    // Re-issue records the page as it is now.
    QTest::mouseClick(sheet->findChild<QPushButton*>("reissueInvoice"), Qt::LeftButton);
    QCOMPARE(box->data()[InvoiceField::ClientAddress], QString("3 New Quay"));
    QTest::keyClick(sheet->findChild<QPushButton*>("endInvoiceWindow"), Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());

    // States typed into the table: paid, and an issued invoice past its due date is overdue.
    QVERIFY(
        typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceState"), "paid"));
    QCOMPARE(cellText(invoices, 0, columns::invoices(), "invoiceState"), QString("Paid"));
    QCOMPARE(cellText(invoices, 0, columns::invoices(), "datePaid"), QString("12/11/2026"));
    QVERIFY(
        typeIntoCell(invoices, cellAt(invoices, 1, columns::invoices(), "invoiceState"), "Issued"));
    const QModelIndex state = cellAt(invoices, 1, columns::invoices(), "invoiceState");
    QVERIFY(!state.data(Qt::ForegroundRole).isValid());
    t.clock.advance(16 * 86400.0);
    QCOMPARE(state.data().toString(), QString("Overdue"));
    QVERIFY(state.data(Qt::ForegroundRole).isValid());

    t.app->quit();
    QFile file(QString::fromStdString(t.dataFile(kBillingFileName)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::vector<BillingEntry> entries = decodeBillingFile(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QCOMPARE(entries.size(), std::size_t{2});
    QCOMPARE(entries[0].sessionIDs.size(), std::size_t{2});
    QCOMPARE(entries[1].sessionIDs.size(), std::size_t{1});
    QVERIFY(entries[0].state == InvoiceState::Paid);
    QVERIFY(entries[1].state == InvoiceState::Issued);
}

QTEST_MAIN(BillingRoadTest)
#include "billing_road_test.moc"
