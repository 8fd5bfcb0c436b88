// The invoice as it is printed and saved as a PDF, opened and saved by clicks on the real window in
// either date format: each date and each amount stands on the line its label names, and dates
// before 2000 or after 2099 show the last two digits of their year.
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>

#include "desktop/invoice_box.h"
#include "gui/gui_test_support.h"
#include "storage/data_files.h"

using namespace billable;
using namespace billable::guitest;

class InvoicePageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(privateHome().isValid());
        QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(),
                 "pdftotext (poppler-utils, installed by scripts/install-deps.sh) is needed");
    }
    void eachDateAndAmountOnItsLine_data();
    void eachDateAndAmountOnItsLine();
};

void InvoicePageTest::eachDateAndAmountOnItsLine_data() {
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("startDate");    // 1999-12-31
    QTest::addColumn<QString>("endDate");      // 2100-01-01
    QTest::addColumn<QString>("invoiceDate");  // 2100-02-03
    QTest::newRow("month first") << "0"
                                 << "12/31/99"
                                 << "01/01/00"
                                 << "02/03/00";
    QTest::newRow("day first") << "1"
                               << "31/12/99"
                               << "01/01/00"
                               << "03/02/00";
}

void InvoicePageTest::eachDateAndAmountOnItsLine() {
    QFETCH(QString, dateFormat);
    QFETCH(QString, startDate);
    QFETCH(QString, endDate);
    QFETCH(QString, invoiceDate);
    AppUnderTest t(QStringLiteral("invoice_page_") + dateFormat);
    appController& c = t.controller();
    QVERIFY(t.app->settings().writeSettings("dateFormat", dateFormat.toStdString()));
    ProfilePtr profile = Profile::create(c.recordContext());
    profile->setProfileName(std::string("Ana Design Studio"));
    QVERIFY(writeFileAtomically(t.dataFile("profiles.hvd"),
                                encodeRecordList("profile", ProfileList{profile}))
                .ok);
    InvoicePtr invoice = Invoice::create(c.recordContext());
    invoice->setInvoiceNumber(std::string("7"));
    invoice->setTotalTime(std::string("2:15:30"));
    invoice->setStartDate(day(1999, 12, 31));
    invoice->setEndDate(day(2100, 1, 1));
    invoice->setInvoiceDate(day(2100, 2, 3));
    c.setInvoices({invoice});
    QVERIFY(t.showAndActivate());

    // The amounts typed into the invoices table, as a person enters them.
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Invoices));
    QTableView* invoices = t.tableOf(Tab::Invoices);
    for (const auto& [key, typed] :
         {std::pair{"invoiceRate", "50"}, {"materialsTotal", "20.5"}, {"invoiceDeposit", "50"}})
        QVERIFY2(typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), key), typed), key);
    QCOMPARE(invoice->SgrandTotal(), OptText("83.42"));

    clickCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceNumber"));
    QTest::mouseClick(t.child<QPushButton>("raiseInvoiceWindow"), Qt::LeftButton);
    QDialog* sheet = t.window().invoiceSheet();
    QTRY_VERIFY(sheet->isVisible());
    const QString pdf = t.root + "/Invoice 7.pdf";
    t.app->panels().setNextPath(pdf.toStdString());
    QTest::mouseClick(sheet->findChild<QPushButton*>("saveInvoiceAsPDF"), Qt::LeftButton);
    const QString text = pdfText(pdf);
    QVERIFY2(!text.isEmpty(), qPrintable(pdf));

    const QString lines[] = {
        // The invoice's own date: the "DATE" that is neither the start nor the end.
        QStringLiteral("(?<!START )(?<!END )(?<!DUE )DATE +") +
            QRegularExpression::escape(invoiceDate),
        QStringLiteral("START DATE +") + QRegularExpression::escape(startDate),
        QStringLiteral("END DATE +") + QRegularExpression::escape(endDate),
        QStringLiteral("Hours +2:15:30 = 2\\.26 h"),
        QStringLiteral("Rate +50\\.00"),
        QStringLiteral("Sub-total 2\\.26 h × 50\\.00 +112\\.92"),
        QStringLiteral("Materials +20\\.50"),
        QStringLiteral("Deposit +−50\\.00"),
        QStringLiteral("TOTAL DUE +83\\.42"),
    };
    for (const QString& line : lines)
        QVERIFY2(text.contains(QRegularExpression(line)), qPrintable(line + "\n" + text));

    QTest::mouseClick(sheet->findChild<QPushButton*>("endInvoiceWindow"), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
}

QTEST_MAIN(InvoicePageTest)
#include "invoice_page_test.moc"
