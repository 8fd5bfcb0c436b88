// Amounts and times typed into the real tables, the way a person types them: a rate typed with a
// comma or a point in a German and an English locale, texts that are no amount refused at the
// cell with the old value kept, a deposit above the total marked on the table and the page,
// start and end typed as times of day (a session across midnight included), and columns that
// show their dates and amounts whole.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryFile>

#include "desktop/invoice_box.h"
#include "gui/gui_test_support.h"
#include "model/invoice.h"
#include "model/session.h"

using namespace billable;
using namespace billable::guitest;

namespace {

QTabWidget* tabsOf(AppUnderTest& t) {
    return t.child<QTabWidget>("mainTabView");
}

// Presses `button` with the project selected on the projects tab.
void pressForProject(AppUnderTest& t, const char* button) {
    tabsOf(t)->setCurrentIndex(tabIndex(Tab::Projects));
    QTableView* projects = t.tableOf(Tab::Projects);
    clickCell(projects, cellAt(projects, 0, columns::projects(), "projectName"));
    QTest::mouseClick(t.child<QPushButton>(button), Qt::LeftButton);
}

// The message shown under a cell editor whose text was refused, if one shows.
QLabel* refusalMessage(QTableView* view) {
    for (QLabel* label : view->viewport()->findChildren<QLabel*>("cellEditorMessage"))
        if (label->isVisible()) return label;
    return nullptr;
}

// Types `text` and Enter into a cell whose editor is expected to refuse it: the editor stays
// open with the text and the message under it holds `reasonHas`; Escape then cancels.
void typeRefused(QTableView* view, const QModelIndex& cell, const QString& text,
                 const QString& reasonHas) {
    QLineEdit* editor = startTyping(view, cell, text);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY2(editor->isVisible(), qPrintable(text));
    QCOMPARE(editor->text(), text);
    QLabel* message = refusalMessage(view);
    QVERIFY2(message, qPrintable(text));
    QVERIFY2(message->text().contains(reasonHas), qPrintable(message->text()));
    QCOMPARE(editor->accessibleDescription(), message->text());
    const QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!open || !open->isVisible());
    QVERIFY(!refusalMessage(view));
}

// The text of a PDF document held in memory, as pdftotext reads it.
QString pdfText(const QByteArray& pdf) {
    QTemporaryFile file;
    if (!file.open()) return {};
    file.write(pdf);
    file.flush();
    return guitest::pdfText(file.fileName());
}

// The cells of `tab` whose text does not fit their column: "column row: text".
QStringList cutShort(AppUnderTest& t, Tab tab) {
    QTableView* view = t.tableOf(tab);
    const ColumnList& columns = t.window().table(tab).adapter()->columnInfo();
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QStringList cut;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const ColumnInfo& column = columns[static_cast<std::size_t>(c)];
        if (column.stretches || column.kind == CellKind::Button) continue;
        const int header = view->horizontalHeader()->fontMetrics().horizontalAdvance(column.title);
        if (header > view->columnWidth(c)) cut << QString("%1: title").arg(column.title);
        // Names and notes are as long as a person makes them; days, stamps and amounts are not.
        if (column.kind == CellKind::Text && column.widestText.isEmpty()) continue;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QString text = view->model()->index(row, c).data().toString();
            if (view->fontMetrics().horizontalAdvance(text) + margins > view->columnWidth(c))
                cut << QString("%1 %2: %3").arg(column.title).arg(row).arg(text);
        }
    }
    return cut;
}

}  // namespace

class TypedValuesRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void rateTypedInTheLocale_data();
    void rateTypedInTheLocale();
    void depositAboveTheTotalIsMarked();
    void startAndEndTakeATimeOfDay();
    void columnsShowTheirContentWhole();
};

void TypedValuesRoadTest::rateTypedInTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("de_DE") << "de_DE";
    QTest::newRow("en_US") << "en_US";
}

void TypedValuesRoadTest::rateTypedInTheLocale() {
    QFETCH(QString, locale);
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    AppUnderTest t("rate-" + locale);
    QVERIFY(t.showAndActivate());
    addClientAndProject(t, "Heron", "Menu website");
    pressForProject(t, "addInvoice");
    QTableView* invoices = t.tableOf(Tab::Invoices);
    const QModelIndex rate = cellAt(invoices, 0, columns::invoices(), "invoiceRate");
    const InvoicePtr invoice = t.controller().arrInvoices().at(0);

    // A point and a comma both read as the decimal separator, in either locale.
    QVERIFY(typeIntoCell(invoices, rate, "40.5"));
    QCOMPARE(invoice->invoiceRate(), 40.5);
    QCOMPARE(rate.data().toString(), QString("40.50"));

    // Refused at the cell, the rate kept.
    const std::pair<const char*, const char*> refused[] = {
        {"1e12", "exponent"}, {"abc", "Letters"}, {"-85", "negative"}, {"5000000000", "167"}};
    for (const auto& [text, reason] : refused) {
        typeRefused(invoices, rate, text, reason);
        QCOMPARE(invoice->invoiceRate(), 40.5);
    }
    QVERIFY(refusalMessage(invoices) == nullptr);

    // Left by a click elsewhere, a refused text is said in an alert, and nothing changes.
    QString title;
    answerNextAlert("OK", &title);
    QVERIFY(startTyping(invoices, cellAt(invoices, 0, columns::invoices(), "materialsTotal"),
                        "12,50,3"));
    clickCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceNumber"));
    QTRY_COMPARE(title, QString("Materials not changed"));
    QCOMPARE(invoice->materialsTotal(), 0.0f);

    QVERIFY(typeIntoCell(invoices, rate, "12,50"));
    QCOMPARE(invoice->invoiceRate(), 12.5);
    QCOMPARE(rate.data().toString(), QString("12.50"));

    t.app->quit();
    const auto stored =
        readTexts(t.dataFile("invoices.hvd"), "invoices", {"invoiceRate", "materialsTotal"});
    QCOMPARE(stored.size(), std::size_t{1});
    QCOMPARE(stored[0].at("invoiceRate"), OptText("12.50"));
    QCOMPARE(stored[0].at("materialsTotal"), OptText("0.00"));
}

// A deposit above the total is taken; the total due below zero is painted and said as a credit
// on the table, and said on the invoice page.
void TypedValuesRoadTest::depositAboveTheTotalIsMarked() {
    AppUnderTest t("deposit");
    QVERIFY(t.showAndActivate());
    addClientAndProject(t, "Heron", "Menu website");
    pressForProject(t, "addInvoice");
    QTableView* invoices = t.tableOf(Tab::Invoices);
    const QModelIndex total = cellAt(invoices, 0, columns::invoices(), "SgrandTotal");
    QVERIFY(!total.data(Qt::ForegroundRole).isValid());
    QVERIFY(
        typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), "materialsTotal"), "30"));
    QVERIFY(
        typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceDeposit"), "50"));
    QCOMPARE(total.data().toString(), QString("-20.00"));
    QVERIFY(total.data(Qt::ForegroundRole).isValid());
    QVERIFY(total.data(Qt::AccessibleTextRole).toString().startsWith("-20.00, a credit"));
    QVERIFY(
        !cellAt(invoices, 0, columns::invoices(), "StotalDue").data(Qt::ForegroundRole).isValid());

    t.app->alerts().setNextAnswer(1);  // no business profile yet
    clickCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceNumber"));
    QTest::mouseClick(t.child<QPushButton>("raiseInvoiceWindow"), Qt::LeftButton);
    QTRY_VERIFY(t.window().invoiceSheet()->isVisible());
    InvoiceBox* box = t.window().invoiceBox();
    QCOMPARE(box->data()[InvoiceField::TotalDue], QString("-20.00"));
    const QString note("Credit: the deposit is 20.00 more than the total.");
    QVERIFY2(box->accessibleDescription().contains(note), qPrintable(box->accessibleDescription()));
    const QString text = pdfText(box->pdfDocument());
    QVERIFY2(text.contains(note), qPrintable(text));
    QTest::mouseClick(t.window().invoiceSheet()->findChild<QPushButton*>("endInvoiceWindow"),
                      Qt::LeftButton);

    t.app->quit();
    const auto stored =
        readTexts(t.dataFile("invoices.hvd"), "invoices", {"invoiceDeposit", "materialsTotal"});
    QCOMPARE(stored.at(0).at("invoiceDeposit"), OptText("50.00"));
}

void TypedValuesRoadTest::startAndEndTakeATimeOfDay() {
    AppUnderTest t("times");
    QVERIFY(t.showAndActivate());
    addClientAndProject(t, "Heron", "Menu website");
    pressForProject(t, "addSession");
    QCOMPARE(tabsOf(t)->currentIndex(), tabIndex(Tab::Sessions));
    QTableView* sessions = t.tableOf(Tab::Sessions);
    const QModelIndex start = cellAt(sessions, 0, columns::sessions(), "startTime");
    const QModelIndex end = cellAt(sessions, 0, columns::sessions(), "endTime");
    const SessionPtr session = t.controller().arrSessions().at(0);

    // The editor holds the time of day and is wide enough to show it.
    QLineEdit* editor = startTyping(sessions, start, "22:00");
    QVERIFY(editor);
    QVERIFY(editor->width() >= editor->fontMetrics().horizontalAdvance("22:00:00"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(session->startTime(), OptDate(localMoment(11, 22, 0)));

    // An end earlier in the day than the start is past midnight, and the row says so.
    QVERIFY(typeIntoCell(sessions, end, "1.30"));
    QCOMPARE(session->endTime(), OptDate(localMoment(12, 1, 30)));
    QCOMPARE(end.data().toString(), QString("01:30:00 +1 day"));
    QCOMPARE(end.data(Qt::AccessibleTextRole).toString(), QString("01:30:00, the next day"));

    // Each form is read exactly as typed, seconds 0 when none are typed.
    struct Form {
        const char* typed;
        Date stamp;
        const char* shown;
    };
    const Form forms[] = {{"9:15", localMoment(11, 9, 15), "09:15:00"},
                          {"09:15", localMoment(11, 9, 15), "09:15:00"},
                          {"9:15:30", localMoment(11, 9, 15, 30), "09:15:30"},
                          {"10:45:00", localMoment(11, 10, 45), "10:45:00"},
                          {"10.45", localMoment(11, 10, 45), "10:45:00"}};
    for (const Form& form : forms) {
        QVERIFY(typeIntoCell(sessions, start, form.typed));
        QCOMPARE(session->startTime(), OptDate(form.stamp));
        QCOMPARE(start.data().toString(), QString(form.shown));
    }
    QCOMPARE(session->endTime(), OptDate(localMoment(12, 1, 30)));  // still after the start

    // Anything else is refused, and nothing changes.
    for (const char* typed : {"9:5", "25:00", "10:45 pm", "12/11/2026"}) {
        typeRefused(sessions, end, typed, "9:15");
        QCOMPARE(session->endTime(), OptDate(localMoment(12, 1, 30)));
        QCOMPARE(session->startTime(), OptDate(localMoment(11, 10, 45)));
    }

    // The end typed on the start's day; the total follows on the projects tab.
    QVERIFY(typeIntoCell(sessions, end, "17:00"));
    QCOMPARE(session->endTime(), OptDate(localMoment(11, 17, 0)));
    QCOMPARE(end.data().toString(), QString("17:00:00"));
    QVERIFY(typeIntoCell(sessions, end, "0:15"));
    clickTab(t, tabIndex(Tab::Projects));
    QTableView* projects = t.tableOf(Tab::Projects);
    QCOMPARE(cellAt(projects, 0, columns::projects(), "totalTime").data().toString(),
             QString("13:30:0"));

    // The stored sessions' table says it too.
    clickTab(t, tabIndex(Tab::AllSessions));
    QTableView* all = t.tableOf(Tab::AllSessions);
    QTRY_COMPARE(all->model()->rowCount(), 1);
    QCOMPARE(cellAt(all, 0, columns::allSessions(), "endTime").data().toString(),
             QString("00:15:00 +1 day"));

    t.app->quit();
    QCOMPARE(readDates(t.dataFile("sessions.hvd"), "sessions", "startTime").at(0),
             OptDate(localMoment(11, 10, 45)));
    QCOMPARE(readDates(t.dataFile("sessions.hvd"), "sessions", "endTime").at(0),
             OptDate(localMoment(12, 0, 15)));
}

// With a large font, in both date formats, no day, stamp or amount is cut short.
void TypedValuesRoadTest::columnsShowTheirContentWhole() {
    const QFont previous = QApplication::font();
    QFont large = previous;
    large.setPointSize(16);
    QApplication::setFont(large);
    const auto restore = qScopeGuard([&previous] { QApplication::setFont(previous); });
    AppUnderTest t("widths");
    QVERIFY(t.showAndActivate());
    addClientAndProject(t, "Heron", "Menu website");
    pressForProject(t, "addSession");
    QTableView* sessions = t.tableOf(Tab::Sessions);
    QVERIFY(typeIntoCell(sessions, cellAt(sessions, 0, columns::sessions(), "startTime"), "23:00"));
    QVERIFY(typeIntoCell(sessions, cellAt(sessions, 0, columns::sessions(), "endTime"), "2:00"));
    // A stamp of an older file, on a day of its own.
    pressForProject(t, "addSession");
    t.controller().arrSessions().at(1)->setStartTime(dateFromLocalParts({2001, 1, 1, 9, 0, 0}));
    pressForProject(t, "addInvoice");
    QTableView* invoices = t.tableOf(Tab::Invoices);
    QVERIFY(typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceRate"),
                         "167772.14"));
    QVERIFY(typeIntoCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceDeposit"),
                         "99999.99"));

    for (const int dateFormat : {0, 1}) {
        for (const Tab tab : {Tab::Projects, Tab::Sessions, Tab::AllSessions, Tab::Invoices}) {
            clickTab(t, tabIndex(tab));
            t.window().table(tab).adapter()->setDateFormat(dateFormat);
            QVERIFY(t.tableOf(tab)->model()->rowCount() > 0);
            const QStringList cut = cutShort(t, tab);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
        }
    }
}

QTEST_MAIN(TypedValuesRoadTest)
#include "typed_values_road_test.moc"
