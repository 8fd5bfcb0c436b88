// The invoicing road through the real windows: the business profile typed into the preferences
// and saved, a client with an address, a project with two stamped sessions, an invoice added
// from the projects tab, its rate typed into the invoices table, the invoice sheet opened, its
// services text edited, the invoice saved as a PDF whose text is read back, and the invoices
// file read back after quitting.
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>

#include "desktop/invoice_box.h"
#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

QDialog* preferencesWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Preferences" && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
}

void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

class InvoicingRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(privateHome().isValid());
        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
                 "pdftotext (poppler-utils, installed by scripts/install-deps.sh) is needed");
    }
    void profileInvoiceSheetAndPdf();
};

void InvoicingRoadTest::profileInvoiceSheetAndPdf() {
    // A comma-decimal locale: the money texts keep their point all the same.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    AppUnderTest t("invoicing");
    QVERIFY(t.showAndActivate());

    // Edit > Preferences (Ctrl+,): the business profile and the day-first date format.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_Comma));
    QTRY_VERIFY(preferencesWindow());
    QDialog* prefs = preferencesWindow();
    const std::pair<const char*, const char*> profile[] = {{"txtMyName", "Ana Design Studio"},
                                                           {"txtMyAddress", "4 Quai Rambaud"},
                                                           {"txtMyCity", "Lyon"},
                                                           {"txtMyZip", "69002"},
                                                           {"txtMyPhone", "+33 4 72 00 00 00"}};
    for (const auto& [name, text] : profile) {
        auto* edit = prefs->findChild<QLineEdit*>(name);
        QVERIFY(edit);
        QVERIFY(!edit->accessibleName().isEmpty());
        typeInto(edit, text);
    }
    QCOMPARE(prefs->findChild<QLineEdit*>("txtMyName")->accessibleName(), QString("Name"));
    QTest::mouseClick(prefs->findChild<QRadioButton*>("mdySet2"), Qt::LeftButton);
    QString savedTitle;
    answerNextAlert("OK", &savedTitle);
    QTest::mouseClick(prefs->findChild<QPushButton*>("prefsSaveButton"), Qt::LeftButton);
    QCOMPARE(savedTitle, QString("Preferences saved"));
    QTest::mouseClick(prefs->findChild<QPushButton*>("prefsCloseButton"), Qt::LeftButton);
    QTRY_VERIFY(!preferencesWindow());

    // A client with an address, and a project for it.
    auto* tabs = t.child<QTabWidget>("mainTabView");
    tabs->setCurrentIndex(tabIndex(Tab::Clients));
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    QTableView* clients = t.tableOf(Tab::Clients);
    const std::pair<const char*, const char*> client[] = {{"company", "Blue Heron Cafe"},
                                                          {"streetAddress", "12 Harbour Road"},
                                                          {"city", "Galway"},
                                                          {"state", "GY"},
                                                          {"postalCode", "H91 X2"}};
    for (const auto& [key, text] : client)
        QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), key), text));
    clickCell(clients, cellAt(clients, 0, columns::clients(), "company"));
    QTest::mouseClick(t.child<QPushButton>("addProject"), Qt::LeftButton);
    QTableView* projects = t.tableOf(Tab::Projects);
    QVERIFY(typeIntoCell(projects, cellAt(projects, 0, columns::projects(), "projectName"),
                         "Menu website"));

    // Two sessions, each stamped by two presses of its clock button: 1:30:00 and 0:45:30.
    for (const double seconds : {5400.0, 2730.0}) {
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
    t.controller().arrSessions().at(0)->setTxtNotes(std::string("Menu layout"));

    // Add Invoice (Ctrl+I) from the projects tab: the invoices tab comes to the front.
    tabs->setCurrentIndex(tabIndex(Tab::Projects));
    clickCell(projects, cellAt(projects, 0, columns::projects(), "projectName"));
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_I));
    QCOMPARE(tabs->currentIndex(), tabIndex(Tab::Invoices));
    QTableView* invoices = t.tableOf(Tab::Invoices);
    QCOMPARE(invoices->model()->rowCount(), 1);
    QCOMPARE(cellAt(invoices, 0, columns::invoices(), "totalTime").data().toString(),
             QString("2:15:30"));

    // The rate typed into the table: the totals follow at once.
    QVERIFY(typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceRate"), "50"));
    QCOMPARE(cellAt(invoices, 0, columns::invoices(), "StotalDue").data().toString(),
             QString("112.92"));
    QCOMPARE(cellAt(invoices, 0, columns::invoices(), "SgrandTotal").data().toString(),
             QString("112.92"));

    // A double-click on the row opens the sheet over the main window.
    const QModelIndex number = cellAt(invoices, 0, columns::invoices(), "invoiceNumber");
    clickCell(invoices, number);
    QTest::mouseDClick(invoices->viewport(), Qt::LeftButton, {},
                       invoices->visualRect(number).center());
    QDialog* sheet = t.window().invoiceSheet();
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    InvoiceBox* box = t.window().invoiceBox();
    QCOMPARE(box->data()[InvoiceField::MyName], QString("Ana Design Studio"));
    QCOMPARE(box->data()[InvoiceField::ClientAddress], QString("12 Harbour Road"));
    QCOMPARE(box->data()[InvoiceField::InvoiceDate], QString("11/12/26"));
    QCOMPARE(box->data()[InvoiceField::Rate], QString("50.00"));
    QCOMPARE(box->data()[InvoiceField::TotalDue], QString("112.92"));
    for (const auto& [name, accessible] : {std::pair{"print", "Print"},
                                           {"saveInvoiceAsPDF", "Save as PDF"},
                                           {"endInvoiceWindow", "Close"}})
        QCOMPARE(sheet->findChild<QPushButton*>(name)->accessibleName(), QString(accessible));

    // The services text, edited on the sheet, follows onto the page.
    auto* services = sheet->findChild<QPlainTextEdit*>("txtServices");
    QCOMPARE(services->toPlainText(), QString("\n12/11/26 - Menu layout\n12/11/26 - "));
    services->setFocus();
    services->moveCursor(QTextCursor::End);
    QTest::keyClicks(services, "Photo shoot");
    QVERIFY(box->data().services.endsWith("Photo shoot"));

    // Save as PDF: the text of the PDF carries the profile, the client's address and the total.
    const QString pdf = t.root + "/Invoice 1.pdf";
    t.app->panels().setNextPath(pdf.toStdString());
    QTest::mouseClick(sheet->findChild<QPushButton*>("saveInvoiceAsPDF"), Qt::LeftButton);
    const QString text = pdfText(pdf);
    for (const char* expected :
         {"Ana Design Studio", "12 Harbour Road", "Galway, GY H91 X2", "12/11/26 - Photo shoot"})
        QVERIFY2(text.contains(expected), qPrintable(expected + ("\n" + text)));
    QVERIFY2(text.contains(QRegularExpression("TOTAL DUE\\s+112\\.92")), qPrintable(text));

    QTest::mouseClick(sheet->findChild<QPushButton*>("endInvoiceWindow"), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());

    // From the keyboard: Enter on the row opens the sheet again, Escape closes it.
    invoices->setFocus();
    QTest::keyClick(invoices, Qt::Key_Return);
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(services->toPlainText(), QString("\n12/11/26 - Menu layout\n12/11/26 - Photo shoot"));
    QTest::keyClick(services, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());
    for (const auto& [name, accessible] : {std::pair{"addInvoice", "Add Invoice"},
                                           {"raiseInvoiceWindow", "Open Invoice"},
                                           {"deleteInvoice", "Delete"}})
        QCOMPARE(t.child<QPushButton>(name)->accessibleName(), QString(accessible));

    t.app->quit();
    const auto stored = readTexts(
        t.dataFile("invoices.hvd"), "invoices",
        {"invoiceNumber", "clientName", "totalTime", "invoiceNotes", "invoiceRate", "totalDue"});
    QCOMPARE(stored.size(), std::size_t{1});
    QCOMPARE(stored[0].at("invoiceNumber"), OptText("1"));
    QCOMPARE(stored[0].at("clientName"), OptText("Blue Heron Cafe"));
    QCOMPARE(stored[0].at("totalTime"), OptText("2:15:30"));
    QCOMPARE(stored[0].at("invoiceNotes"),
             OptText("\n12/11/26 - Menu layout\n12/11/26 - Photo shoot"));
    QCOMPARE(stored[0].at("invoiceRate"), OptText("50.00"));
    QCOMPARE(stored[0].at("totalDue"), OptText("112.92"));
}

QTEST_MAIN(InvoicingRoadTest)
#include "invoicing_road_test.moc"
