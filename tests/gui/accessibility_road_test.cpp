// The sheets and the preferences window for a person who does not use the mouse or does not see
// the screen: the painted invoice page gives assistive technology its texts in reading order, and
// follows the invoice shown; Tab reaches every control of the invoice sheet, the notes sheet and
// each tab of the preferences, each with a name a person would read; the page shows when it has
// the keyboard and scrolls from it.
#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "desktop/invoice_box.h"
#include "gui/gui_test_support.h"
#include "storage/data_files.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// A business with a two-line address, a client with an address, and two invoices of its project;
// the first with its amounts typed into the table.
void setUpInvoices(AppUnderTest& t) {
    appController& c = t.controller();
    ProfilePtr profile = Profile::create(c.recordContext());
    profile->setProfileName(std::string("Ana Design Studio"));
    profile->setProfileAddress(std::string("Storgatan 1\nc/o Ström"));
    profile->setProfileCity(std::string("Malmö"));
    QVERIFY(writeFileAtomically(t.dataFile("profiles.hvd"),
                                encodeRecordList("profile", ProfileList{profile}))
                .ok);
    ClientPtr client = Client::create(c.recordContext());
    client->setCompanyName(std::string("Blue Heron Cafe"));
    client->setStreet(std::string("12 Harbour Road"));
    client->setCity(std::string("Galway"));
    client->setClientID(std::string("C1"));
    c.setClients({client});
    InvoiceList invoices;
    for (const char* number : {"7", "8"}) {
        InvoicePtr invoice = Invoice::create(c.recordContext());
        invoice->setInvoiceNumber(std::string(number));
        invoice->setClientID(std::string("C1"));
        invoice->setClientName(std::string("Blue Heron Cafe"));
        invoice->setProjectName(std::string("Menu website"));
        invoice->setTotalTime(std::string("2:15:30"));
        invoice->setStartDate(day(2026, 11, 2));
        invoice->setEndDate(day(2026, 11, 27));
        invoices.push_back(invoice);
    }
    c.setInvoices(invoices);
    QVERIFY(t.showAndActivate());
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Invoices));
    QTableView* table = t.tableOf(Tab::Invoices);
    for (const auto& [key, typed] :
         {std::pair{"invoiceRate", "50"}, {"materialsTotal", "20.5"}, {"invoiceDeposit", "50"}})
        QVERIFY2(typeIntoCell(table, cellAt(table, 0, columns::invoices(), key), typed), key);
}

QWidget* visibleTopLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

QDialog* openInvoice(AppUnderTest& t, int row) {
    QTableView* table = t.tableOf(Tab::Invoices);
    clickCell(table, cellAt(table, row, columns::invoices(), "invoiceNumber"));
    QTest::mouseClick(t.child<QPushButton>("raiseInvoiceWindow"), Qt::LeftButton);
    QDialog* sheet = t.window().invoiceSheet();
    return QTest::qWaitFor([sheet] { return sheet->isVisible(); }) ? sheet : nullptr;
}

// The names of the page's accessible children, in their order.
QStringList pageTexts(InvoiceBox* box) {
    QStringList texts;
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(box);
    if (!page) return texts;
    for (int i = 0; i < page->childCount(); ++i) texts << page->child(i)->text(QAccessible::Name);
    return texts;
}

// A name a person reads: words, not an object's name or a label's mnemonic.
bool readable(const QString& name, const QWidget* w) {
    static const QRegularExpression words(QStringLiteral(R"(^\p{Lu}[\p{L}\p{N} .,:'’…-]*$)"));
    return words.match(name).hasMatch() && name != w->objectName();
}

QString describe(const QWidget* w) {
    return QStringLiteral("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
}

bool walkedTo(const std::vector<QWidget*>& walked, const QWidget* w) {
    if (std::find(walked.begin(), walked.end(), w) != walked.end()) return true;
    // Tab enters a group of radio buttons once; the arrow keys choose within it.
    const auto* radio = qobject_cast<const QRadioButton*>(w);
    if (!radio || !radio->autoExclusive()) return false;
    return std::any_of(walked.begin(), walked.end(), [radio](const QWidget* other) {
        return qobject_cast<const QRadioButton*>(other) && other->parent() == radio->parent();
    });
}

// Presses Tab from `start` until the keyboard is back on it: the controls of `window` it went
// through, in order. In `problems`: a control reached twice before the walk closed, a control a
// person can use that the walk missed, and a name that is not one a person reads.
std::vector<QWidget*> tabWalk(QWidget* window, QWidget* start, QStringList& problems) {
    std::vector<QWidget*> walked{start};
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start) break;
        if (walkedTo(walked, now) && !qobject_cast<QRadioButton*>(now)) {
            problems << "reached twice: " + describe(now);
            break;
        }
        walked.push_back(now);
    }
    if (QApplication::focusWidget() != start) problems << "the walk did not come back";
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A widget whose focus goes to another (a tab widget's to its tab bar) is reached there.
        const bool usable = w->isVisibleTo(window) && w->isEnabled() && !w->focusProxy() &&
                            (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        if (usable && !walkedTo(walked, w)) problems << "not reached: " + describe(w);
    }
    if (!problems.isEmpty()) {
        QStringList order;
        for (const QWidget* w : walked) order << w->objectName();
        problems << "walked: " + order.join(", ");
    }
    for (QWidget* w : walked) {
        const QString name = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        if (!readable(name, w)) problems << "unreadable name: " + describe(w) + " \"" + name + "\"";
    }
    return walked;
}

}  // namespace

class AccessibilityRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void invoicePageTextsInReadingOrder();
    void tabWalksTheInvoiceSheet();
    void tabWalksTheNotesSheetAndThePreferences();
};

void AccessibilityRoadTest::invoicePageTextsInReadingOrder() {
    AppUnderTest t("page_texts");
    setUpInvoices(t);
    QDialog* sheet = openInvoice(t, 0);
    QVERIFY(sheet);
    InvoiceBox* box = t.window().invoiceBox();
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(box);
    QVERIFY(page);
    QCOMPARE(page->role(), QAccessible::Document);
    QCOMPARE(page->text(QAccessible::Name), QString("Invoice page"));
    for (int i = 0; i < page->childCount(); ++i) {
        QAccessibleInterface* child = page->child(i);
        QCOMPARE(child->role(), QAccessible::StaticText);
        QCOMPARE(child->parent(), page);
        QCOMPARE(page->indexOfChild(child), i);
        QVERIFY(child->state().readOnly);
    }

    // The business, the number and date, the client and the address, the project, then every
    // amount down to the total due, as the page reads from top to bottom.
    const QStringList texts = pageTexts(box);
    const QString inOrder[] = {
        "Ana Design Studio",
        "Storgatan 1\nc/o Ström",
        "Malmö",
        "Invoice number: 7",
        "Date: ",
        "Bill to: Blue Heron Cafe",
        "12 Harbour Road",
        "Galway",
        "Project: Menu website",
        "Start date: 11/02/26",
        "End date: 11/27/26",
        "Hours: 2:15:30",
        "Rate: 50.00",
        "Sub-total, 2.26 h × 50.00: 112.92",
        "Materials total: 20.50",
        "Deposit: −50.00",
        "Total due: 83.42",
    };
    qsizetype from = 0;
    for (const QString& expected : inOrder) {
        qsizetype at = from;
        while (at < texts.size() && !texts[at].startsWith(expected)) ++at;
        QVERIFY2(at < texts.size(), qPrintable(expected + "\n---\n" + texts.join("\n")));
        from = at + 1;
    }

    // The next invoice opened: the page's texts are its own.
    QTest::mouseClick(sheet->findChild<QPushButton*>("endInvoiceWindow"), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    QVERIFY(openInvoice(t, 1));
    const QStringList next = pageTexts(box);
    QVERIFY2(next.contains("Invoice number: 8"), qPrintable(next.join("\n")));
    QVERIFY(!next.contains("Invoice number: 7"));
    QVERIFY(!next.contains("Rate: 50.00"));
}

void AccessibilityRoadTest::tabWalksTheInvoiceSheet() {
    AppUnderTest t("tab_walk");
    setUpInvoices(t);
    QDialog* sheet = openInvoice(t, 0);
    QVERIFY(sheet);
    // Saved as a PDF, the invoice is issued: the issued note and Re-issue show too.
    t.app->panels().setNextPath((t.root + "/Invoice 7.pdf").toStdString());
    QTest::mouseClick(sheet->findChild<QPushButton*>("saveInvoiceAsPDF"), Qt::LeftButton);
    QTRY_VERIFY(sheet->findChild<QPushButton*>("reissueInvoice")->isVisible());

    auto* services = sheet->findChild<QPlainTextEdit*>("txtServices");
    services->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), services);
    InvoiceBox* box = t.window().invoiceBox();
    const QImage unfocused = box->grab().toImage();

    QStringList problems;
    const std::vector<QWidget*> walked = tabWalk(sheet, services, problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    QVERIFY(std::find(walked.begin(), walked.end(), box) != walked.end());

    // The page shows that it has the keyboard.
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    QVERIFY(box->grab().toImage() != unfocused);

    // From the page, the keys that scroll move the page.
    QScrollBar* bar = sheet->findChild<QScrollArea*>("invoiceScroll")->verticalScrollBar();
    const int before = bar->value();
    QVERIFY(before < bar->maximum());
    QTest::keyClick(box, Qt::Key_PageDown);
    QTRY_VERIFY(bar->value() > before);

    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());
}

void AccessibilityRoadTest::tabWalksTheNotesSheetAndThePreferences() {
    AppUnderTest t("tab_walk_more");
    QVERIFY(t.showAndActivate());
    addClientAndProject(t, "Blue Heron Cafe", "Menu website");
    QTest::mouseClick(t.child<QPushButton>("addSession"), Qt::LeftButton);
    QTableView* sessions = t.tableOf(Tab::Sessions);
    clickCell(sessions, cellAt(sessions, 0, columns::sessions(), "textNotes"));
    QDialog* notes = t.window().notesSheet();
    QTRY_VERIFY(notes->isVisible());
    auto* text = notes->findChild<QPlainTextEdit*>("txtNotesEntry");
    text->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), text);
    QStringList problems;
    tabWalk(notes, text, problems);
    QVERIFY2(problems.isEmpty(), qPrintable("notes sheet:\n" + problems.join("\n")));
    QTest::mouseClick(notes->findChild<QPushButton*>("endNotesWindow"), Qt::LeftButton);
    QTRY_VERIFY(!notes->isVisible());

    // Edit > Preferences: every tab, walked from its first control.
    t.child<QAction>("actionPreferences")->trigger();
    QDialog* prefs = nullptr;
    QTRY_VERIFY((prefs = qobject_cast<QDialog*>(visibleTopLevel("Preferences"))));
    auto* tabs = prefs->findChild<QTabWidget*>("prefsTabView");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget* first = nullptr;
        for (QWidget* w : tabs->currentWidget()->findChildren<QWidget*>())
            if (!first && w->isVisibleTo(prefs) && (w->focusPolicy() & Qt::TabFocus)) first = w;
        QVERIFY(first);
        first->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), first);
        tabWalk(prefs, first, problems);
        QVERIFY2(problems.isEmpty(),
                 qPrintable(tabs->tabText(i) + " tab:\n" + problems.join("\n")));
    }
    QTest::mouseClick(prefs->findChild<QPushButton*>("prefsCloseButton"), Qt::LeftButton);
    QTRY_VERIFY(!prefs->isVisible());
}

QTEST_MAIN(AccessibilityRoadTest)
#include "accessibility_road_test.moc"
