// Finding time through the real window: sessions brought in with File > Import Sessions…, the
// stored sessions newest first, Ctrl+F and a search typed into the field, a deletion on the
// filtered table that removes the row a person selected, a day typed as text, a period picked by
// keyboard, a column header clicked to order by duration, and View > Reports read for the same
// sessions, with their unbilled time by client.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "desktop/find_bar.h"
#include "desktop/import_dialog.h"
#include "desktop/reports_window.h"
#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// Six sessions of three clients; the clock stands on Friday 11 December 2026. One crosses
// midnight (it counts on the 10th), one names its project and client in other case.
const char kExport[] =
    "Date,Start,End,Project,Client,Notes\n"
    "2026-11-20,09:00,11:00,Website,Acme,wireframes\n"
    "2026-12-01,09:00,10:30,Website,Acme,menu\n"
    "2026-12-08,13:00,13:45,website,ACME,fixes\n"
    "2026-12-09,10:00,14:00,Shop,Bolt,checkout\n"
    "2026-12-10,22:00,01:00,Shop,Bolt,late deploy\n"
    "2026-12-10,08:00,08:20,Сайт,\"Жук, ООО\",звонок\n";

QStringList shownNotes(QTableView* view) {
    QStringList notes;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        notes << cellAt(view, row, columns::allSessions(), "txtNotes").data().toString();
    return notes;
}

QStringList column(QTableWidget* table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) texts << table->item(row, column)->text();
    return texts;
}

void clickHeader(QTableView* view, const char* key) {
    QHeaderView* header = view->horizontalHeader();
    const int section = columns::indexOf(columns::allSessions(), key);
    const QPoint middle(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

}  // namespace

class FindRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void importFindAndReport();
};

void FindRoadTest::importFindAndReport() {
    AppUnderTest t("find");
    appController& c = t.controller();
    QVERIFY(t.showAndActivate());

    const QString path = t.root + "/export.csv";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kExport);
    }
    t.app->panels().setNextPath(path.toStdString());
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_M)));
    ImportDialog* dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        dialog = t.window().findChild<ImportDialog*>(QStringLiteral("importDialog"));
        return dialog && dialog->isVisible();
    }));
    const QString summary = dialog->findChild<QLabel*>("importSummary")->text();
    QVERIFY2(summary.contains("Sessions to add: 6"), qPrintable(summary));
    QTest::mouseClick(dialog->findChild<QPushButton*>("importButton"), Qt::LeftButton);
    QTRY_COMPARE(c.storedSessions().size(), std::size_t{6});

    // The stored sessions open newest first; of two on one day, the one added last first.
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_4)));
    QTableView* all = t.tableOf(Tab::AllSessions);
    QTRY_COMPARE(all->model()->rowCount(), 6);
    QCOMPARE(shownNotes(all),
             (QStringList{"звонок", "late deploy", "checkout", "fixes", "menu", "wireframes"}));
    QCOMPARE(all->horizontalHeader()->sortIndicatorSection(),
             columns::indexOf(columns::allSessions(), "sessionDate"));

    // Ctrl+F puts the keyboard in the search field; what is typed filters as you type.
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_F)));
    FindBar* bar = t.window().findBar(Tab::AllSessions);
    QVERIFY(bar);
    QCOMPARE(QApplication::focusWidget(), bar->searchField());
    QCOMPARE(bar->searchField()->accessibleName(), QString("Search"));
    QTest::keyClicks(QApplication::focusWidget(), "acme");
    QTRY_COMPARE(shownNotes(all), (QStringList{"fixes", "menu", "wireframes"}));
    QCOMPARE(bar->findChild<QLabel*>("shownCount")->text(), QString("3 of 6 shown"));
    // The lists keep their order: the file is as the import wrote it.
    QCOMPARE(c.storedSessions()[0]->txtNotes(), OptText(std::string("wireframes")));

    // The row a person selects on the filtered table is the one an action takes.
    clickCell(all, cellAt(all, 1, columns::allSessions(), "projectName"));
    const int selected = t.window().table(Tab::AllSessions).selectedRow();
    QVERIFY(selected >= 0);
    QCOMPARE(c.selSessions()[static_cast<std::size_t>(selected)]->txtNotes(),
             OptText(std::string("menu")));
    answerNextAlert("Delete");
    QTest::keyClick(all, Qt::Key_Delete);
    QTRY_COMPARE(c.storedSessions().size(), std::size_t{5});
    for (const SessionPtr& s : c.storedSessions())
        QVERIFY(s->txtNotes() != OptText(std::string("menu")));
    QTRY_COMPARE(shownNotes(all), (QStringList{"fixes", "wireframes"}));
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_Z)));
    QTRY_COMPARE(c.storedSessions().size(), std::size_t{6});
    QTRY_COMPARE(shownNotes(all), (QStringList{"fixes", "menu", "wireframes"}));

    // A month typed as text; Escape empties the field.
    QLineEdit* search = bar->searchField();
    search->setFocus();
    search->selectAll();
    QTest::keyClicks(search, "2026-11");
    QTRY_COMPARE(shownNotes(all), (QStringList{"wireframes"}));
    QTest::keyClick(search, Qt::Key_Escape);
    QTRY_COMPARE(all->model()->rowCount(), 6);
    QCOMPARE(bar->findChild<QLabel*>("shownCount")->text(), QString());

    // This week (from Monday the 7th), picked from the keyboard.
    QComboBox* period = bar->periodChoice();
    QCOMPARE(period->accessibleName(), QString("Period"));
    period->setFocus();
    QTest::keyClick(period, Qt::Key_Down);
    QCOMPARE(period->currentText(), QString("This week"));
    QTRY_COMPARE(all->model()->rowCount(), 4);

    // The Duration header orders by duration (twenty minutes before three hours), then the
    // other way, then the list's own order.
    clickHeader(all, "sessionDuration");
    QTRY_COMPARE(shownNotes(all), (QStringList{"звонок", "fixes", "late deploy", "checkout"}));
    clickHeader(all, "sessionDuration");
    QTRY_COMPARE(shownNotes(all), (QStringList{"checkout", "late deploy", "fixes", "звонок"}));
    clickHeader(all, "sessionDuration");
    QTRY_COMPARE(shownNotes(all), (QStringList{"fixes", "checkout", "late deploy", "звонок"}));
    QCOMPARE(all->horizontalHeader()->sortIndicatorSection(), -1);

    // The report of the same sessions, by client, read through its window.
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_R)));
    ReportsWindow* reports = t.window().reportsWindow();
    QVERIFY(reports);
    QTRY_VERIFY(reports->isVisible());
    reports->chooseDays(QDate(2026, 11, 1), QDate(2026, 12, 31));
    auto* group = reports->findChild<QComboBox*>("reportGroup");
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Up);
    QCOMPARE(group->currentText(), QString("Client"));
    QCOMPARE(column(reports->table(), 0), (QStringList{"Acme", "Bolt", "Жук, ООО", "Total"}));
    QCOMPARE(column(reports->table(), 1), (QStringList{"4.25", "7.00", "0.33", "11.58"}));
    // Nothing is invoiced yet: all of it is unbilled, and no invoice stands anywhere.
    QTableWidget* unbilled = reports->unbilledTable();
    QCOMPARE(unbilled->accessibleName(), QString("Unbilled time by client"));
    QCOMPARE(column(unbilled, 0), (QStringList{"Acme", "Bolt", "Жук, ООО", "Total"}));
    QCOMPARE(column(unbilled, 1), (QStringList{"4.25", "7.00", "0.33", "11.58"}));
    QTableWidget* standings = reports->standingTable();
    QCOMPARE(column(standings, 0), (QStringList{"Draft", "Issued", "Overdue", "Paid", "Total"}));
    QCOMPARE(column(standings, 1), (QStringList{"0", "0", "0", "0", "0"}));
}

QTEST_MAIN(FindRoadTest)
#include "find_road_test.moc"
