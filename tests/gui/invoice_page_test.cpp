// The invoice as it is printed and saved as a PDF, opened and saved by clicks on the real window in
// either date format: each date and each amount stands on the line its label names, and dates
// before 2000 or after 2099 show the last two digits of their year. Names in any script print as
// themselves and can be found in the PDF's text (emoji too), right-to-left names read right to
// left, and a two-line address prints on two lines.
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>

#include "desktop/invoice_page.h"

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
    void namesInEveryScriptPrintAsThemselves();
    void everyEmojiOfAPageIsFoundInItsText();
};

namespace {

// A PDF's text as a reader finds it: the writer names some glyphs by a compatibility form of
// their character (an Arabic letter's shaped form, a Kangxi radical for some ideographs), which
// readers fold back when they search.
QString foldedPdfText(const QString& path) {
    return pdfText(path).normalized(QString::NormalizationForm_KC);
}

struct PdfWord {
    QString text;
    double x = 0;
    double y = 0;
};

// The words of a PDF with where each starts, as pdftotext -bbox reads them (a right-to-left text
// letter by letter).
std::vector<PdfWord> pdfWords(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, "-"});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) return {};
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(3).normalized(QString::NormalizationForm_KC),
                         m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

}  // namespace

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

void InvoicePageTest::namesInEveryScriptPrintAsThemselves() {
    AppUnderTest t(QStringLiteral("invoice_scripts"));
    appController& c = t.controller();
    ProfilePtr profile = Profile::create(c.recordContext());
    profile->setProfileName(std::string("Ström & Söner AB"));
    profile->setProfileAddress(std::string("Storgatan 1\nc/o Ström"));
    profile->setProfileCity(std::string("Malmö"));
    QVERIFY(writeFileAtomically(t.dataFile("profiles.hvd"),
                                encodeRecordList("profile", ProfileList{profile}))
                .ok);
    ClientPtr client = Client::create(c.recordContext());
    client->setCompanyName(std::string("🚀 Rocket Café"));
    client->setStreet(std::string("רחוב Herzl 5"));
    client->setCity(std::string("تل أبيب"));
    client->setClientID(std::string("C1"));
    c.setClients({client});
    InvoicePtr invoice = Invoice::create(c.recordContext());
    invoice->setInvoiceNumber(std::string("12"));
    invoice->setClientID(std::string("C1"));
    invoice->setClientName(std::string("🚀 Rocket Café"));
    invoice->setProjectName(std::string("数据迁移"));
    invoice->setApprovalName(std::string("سارة Acme 2"));
    invoice->setInvoiceNotes(std::string("会議 日本語の資料\n회의 자료"));
    c.setInvoices({invoice});
    QVERIFY(t.showAndActivate());

    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Invoices));
    QTableView* invoices = t.tableOf(Tab::Invoices);
    clickCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceNumber"));
    QTest::mouseClick(t.child<QPushButton>("raiseInvoiceWindow"), Qt::LeftButton);
    QDialog* sheet = t.window().invoiceSheet();
    QTRY_VERIFY(sheet->isVisible());
    const QString pdf = t.root + "/Invoice 12.pdf";
    t.app->panels().setNextPath(pdf.toStdString());
    QTest::mouseClick(sheet->findChild<QPushButton*>("saveInvoiceAsPDF"), Qt::LeftButton);
    const QString text = foldedPdfText(pdf);
    QVERIFY2(!text.isEmpty(), qPrintable(pdf));

    for (const char* name : {"🚀 Rocket Café", "数据迁移", "会議 日本語の資料", "회의 자료",
                             "Ström & Söner AB", "רחוב", "تل أبيب", "سارة"})
        QVERIFY2(text.contains(QString::fromUtf8(name)), qPrintable(name + ("\n" + text)));
    // The two lines of the business address, one below the other.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto lineOf = [&lines](const QString& part) {
        return std::find_if(lines.begin(), lines.end(),
                            [&part](const QString& line) { return line.contains(part); }) -
               lines.begin();
    };
    const auto street = lineOf(QStringLiteral("Storgatan 1"));
    const auto careOf = lineOf(QStringLiteral("c/o Ström"));
    QVERIFY2(street < careOf && careOf < lines.size(), qPrintable(text));

    // A right-to-left name reads from the right: its first word stands right of the Latin word
    // that follows it (pdftotext gives such a name letter by letter, hence the first letter).
    const std::vector<PdfWord> words = pdfWords(pdf);
    const auto xOf = [&words](const QString& wanted) {
        const auto w = std::find_if(words.begin(), words.end(),
                                    [&wanted](const PdfWord& each) { return each.text == wanted; });
        return w == words.end() ? -1.0 : w->x;
    };
    for (const auto& [firstLetter, latinWord] : {std::pair{"ח", "Herzl"}, std::pair{"س", "Acme"}}) {
        const double letter = xOf(QString::fromUtf8(firstLetter));
        const double latin = xOf(QString::fromUtf8(latinWord));
        QVERIFY2(letter >= 0 && latin >= 0, latinWord);
        QVERIFY2(letter > latin, latinWord);
    }

    QTest::mouseClick(sheet->findChild<QPushButton*>("endInvoiceWindow"), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
}

void InvoicePageTest::everyEmojiOfAPageIsFoundInItsText() {
    // Several emoji, some twice and in different fonts' company, each found where it was
    // printed; and a page without any is made as before.
    const QString path = privateHome().path() + "/emoji.pdf";
    const std::pair<const char*, const char*> cases[] = {
        {"one", "🚀 Rocket Café"},
        {"several and repeated", "🎉 Launch 🚀 party 🎉 with 🐘 and 🚀"},
        {"beside Chinese", "数据迁移 🐘 完成"},
        {"none", "Plain Café"},
    };
    for (const auto& [label, name] : cases) {
        InvoicePageData data;
        data[InvoiceField::ClientName] = QString::fromUtf8(name);
        data[InvoiceField::InvoiceNumber] = QStringLiteral("3");
        data.services = QString::fromUtf8(name) + QStringLiteral("\nsecond line 🐧");
        const QByteArray bytes = invoicePdf(data, QPageSize(QPageSize::A4), QStringLiteral("t"));
        QVERIFY2(!bytes.isEmpty(), label);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QString::fromUtf8(name)), qPrintable(label + ("\n" + text)));
        QVERIFY2(text.contains(QString::fromUtf8("second line 🐧")), qPrintable(text));
    }
}

QTEST_MAIN(InvoicePageTest)
#include "invoice_page_test.moc"
