// Importing sessions from another tracker's CSV file through the real window: File > Import
// Sessions… (by its shortcut) opens the dialog over the chosen file, which recognises the columns
// it knows, lists the row it cannot read with its line, and counts what the import will make;
// a column chosen by keyboard changes the preview; Import adds the sessions in one save, Edit >
// Undo takes all of it back, and the same file again adds nothing.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "desktop/import_dialog.h"
#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// A byte-order mark, CRLF line ends, a quoted client with a comma, notes over two lines,
// non-Latin names, a column no tracker names ("Remarks") and one broken row (line 6, after the
// notes over two lines).
const char kExport[] =
    "\xEF\xBB\xBF"
    "Start date,Start time,End time,Project,Client,Remarks\r\n"
    "2026-12-01,09:00,10:30,Website,Acme,menu\r\n"
    "2026-12-01,11:00,12:00,Сайт,\"Жук, ООО\",\"two\r\nlines\"\r\n"
    "2026-12-02,23:00,00:30,website,ACME,late\r\n"
    "2026-12-02,9:00,,Website,Acme,no end\r\n";

ImportDialog* openDialog(AppUnderTest& t) {
    ImportDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        dialog = t.window().findChild<ImportDialog*>(QStringLiteral("importDialog"));
        return dialog && dialog->isVisible();
    });
    return shown ? dialog : nullptr;
}

}  // namespace

class ImportRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void importUndoAndImportAgain();
    void timewarriorExportAndAMissingFile();
};

void ImportRoadTest::importUndoAndImportAgain() {
    AppUnderTest t("import");
    appController& c = t.controller();
    {
        ClientPtr acme = Client::create(c.recordContext());
        acme->setCompanyName(std::string("Acme"));
        acme->setClientID(std::string("C1"));
        c.setClients({acme});
        ProjectPtr website = Project::create(c.recordContext());
        website->setProjectName(std::string("Website"));
        website->setClientName(std::string("Acme"));
        website->setClientID(std::string("C1"));
        website->setProjectID(std::string("P1"));
        c.setProjects({website});
    }
    QVERIFY(t.showAndActivate());

    const QString path = t.root + "/export.csv";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kExport);
    }
    const QByteArray sessionsBefore = bytesOf(t.dataFile("sessions.hvd"));

    t.app->panels().setNextPath(path.toStdString());
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_M)));
    ImportDialog* dialog = openDialog(t);
    QVERIFY(dialog);
    QVERIFY(dialog->windowTitle().contains("export.csv"));

    auto* summary = dialog->findChild<QLabel*>("importSummary");
    auto* problems = dialog->findChild<QListWidget*>("importProblems");
    auto* preview = dialog->findChild<QTableWidget*>("importPreview");
    auto* notes = dialog->findChild<QComboBox*>("importNotesColumn");
    auto* importButton = dialog->findChild<QPushButton*>("importButton");
    QVERIFY(summary && problems && preview && notes && importButton);
    QCOMPARE(dialog->findChild<QComboBox*>("importProjectColumn")->currentText(),
             QString("Project (Website)"));
    QCOMPARE(dialog->findChild<QComboBox*>("importDurationColumn")->currentText(),
             QString("(none)"));
    QVERIFY2(summary->text().contains("Sessions to add: 3") &&
                 summary->text().contains("New clients: 1") &&
                 summary->text().contains("New projects: 1") &&
                 summary->text().contains("Skipped as already there: 0"),
             qPrintable(summary->text()));
    QCOMPARE(problems->count(), 1);
    QCOMPARE(problems->item(0)->text(), QString("Line 6: no end time or duration"));
    QCOMPARE(preview->rowCount(), 3);
    QCOMPARE(preview->item(0, 1)->text(), QString("2026-12-01"));
    QCOMPARE(preview->item(2, 3)->text(), QString("2026-12-03 00:30:00"));  // across midnight
    QCOMPARE(preview->item(1, 6)->text(), QString("Жук, ООО"));
    QCOMPARE(preview->item(0, 7)->text(), QString());

    // Nothing is in the lists yet.
    QCOMPARE(c.storedSessions().size(), std::size_t{0});
    QCOMPARE(c.arrClients().size(), std::size_t{1});

    // The notes column, chosen by keyboard.
    QCOMPARE(notes->accessibleName(), QString("Notes column"));
    notes->setFocus();
    QTest::keyClicks(notes, "Remarks");
    QCOMPARE(notes->currentText(), QString("Remarks (menu)"));
    QCOMPARE(preview->item(0, 7)->text(), QString("menu"));
    QCOMPARE(preview->item(1, 7)->text(), QString("two lines"));

    QTest::mouseClick(importButton, Qt::LeftButton);
    QTRY_VERIFY(!t.window().findChild<ImportDialog*>(QStringLiteral("importDialog")));
    QCOMPARE(c.storedSessions().size(), std::size_t{3});
    QCOMPARE(c.arrClients().size(), std::size_t{2});
    QCOMPARE(c.arrProjects().size(), std::size_t{2});
    // In the file at once.
    const auto stored = readTexts(t.dataFile("sessions.hvd"), "sessions",
                                  {"projectName", "clientName", "txtNotes", "projectIDref"});
    QCOMPARE(stored.size(), std::size_t{3});
    QCOMPARE(stored[0].at("projectIDref"), OptText(std::string("P1")));
    QCOMPARE(stored[1].at("clientName"), OptText(std::string("Жук, ООО")));
    QCOMPARE(stored[1].at("txtNotes"), OptText(std::string("two\r\nlines")));
    QCOMPARE(stored[2].at("projectName"), OptText(std::string("Website")));
    const QByteArray sessionsAfter = bytesOf(t.dataFile("sessions.hvd"));

    // One step takes it all back.
    QCOMPARE(t.child<QAction>("actionUndo")->text(), QString("&Undo Import Sessions"));
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_Z)));
    QTRY_COMPARE(c.storedSessions().size(), std::size_t{0});
    QCOMPARE(c.arrClients().size(), std::size_t{1});
    QCOMPARE(c.arrProjects().size(), std::size_t{1});
    QTRY_COMPARE(bytesOf(t.dataFile("sessions.hvd")), sessionsBefore);
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)));
    QTRY_COMPARE(c.storedSessions().size(), std::size_t{3});
    QTRY_COMPARE(bytesOf(t.dataFile("sessions.hvd")), sessionsAfter);

    // The same file again: everything is there already, and Import is not offered.
    t.app->panels().setNextPath(path.toStdString());
    t.child<QAction>("actionImportSessions")->trigger();
    dialog = openDialog(t);
    QVERIFY(dialog);
    summary = dialog->findChild<QLabel*>("importSummary");
    notes = dialog->findChild<QComboBox*>("importNotesColumn");
    notes->setFocus();
    QTest::keyClicks(notes, "Remarks");
    QVERIFY2(summary->text().contains("Sessions to add: 0") &&
                 summary->text().contains("Skipped as already there: 3"),
             qPrintable(summary->text()));
    QVERIFY(!dialog->findChild<QPushButton*>("importButton")->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!t.window().findChild<ImportDialog*>(QStringLiteral("importDialog")));
    QCOMPARE(c.storedSessions().size(), std::size_t{3});
}

// A Timewarrior export needs no columns chosen; its running interval is listed, not imported. A
// file that is not there is told in an alert, and no dialog opens.
void ImportRoadTest::timewarriorExportAndAMissingFile() {
    AppUnderTest t("import-timew");
    QVERIFY(t.showAndActivate());
    appController& c = t.app->controller();

    const QString path = t.root + "/time.json";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[\n{\"id\":2,\"start\":\"20261201T090000Z\",\"end\":\"20261201T103000Z\","
            "\"tags\":[\"Сайт\",\"extra\"],\"annotation\":\"menu\"},\n"
            "{\"id\":1,\"start\":\"20261210T090000Z\",\"tags\":[\"Сайт\"]}\n]\n");
    }
    t.app->panels().setNextPath(path.toStdString());
    t.child<QAction>("actionImportSessions")->trigger();
    ImportDialog* dialog = openDialog(t);
    QVERIFY(dialog);
    QVERIFY(!dialog->findChild<QComboBox*>("importProjectColumn"));
    const QString summary = dialog->findChild<QLabel*>("importSummary")->text();
    QVERIFY2(summary.contains("Sessions to add: 1") && summary.contains("New projects: 1") &&
                 summary.contains("New clients: 0"),
             qPrintable(summary));
    auto* problems = dialog->findChild<QListWidget*>("importProblems");
    QCOMPARE(problems->count(), 1);
    QCOMPARE(problems->item(0)->text(), QString("Line 3: still running: it has no end"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("importButton"), Qt::LeftButton);
    QTRY_COMPARE(c.storedSessions().size(), std::size_t{1});
    QCOMPARE(c.arrProjects().size(), std::size_t{1});
    QCOMPARE(c.arrProjects()[0]->projectName(), OptText(std::string("Сайт")));
    QCOMPARE(c.storedSessions()[0]->txtNotes(), OptText(std::string("menu")));

    QTRY_VERIFY(!t.window().findChild<ImportDialog*>(QStringLiteral("importDialog")));

    QString title;
    answerNextAlert("OK", &title);
    t.app->panels().setNextPath((t.root + "/not-there.csv").toStdString());
    t.child<QAction>("actionImportSessions")->trigger();
    QTRY_COMPARE(title, QString("The file could not be read"));
    QVERIFY(!t.window().findChild<ImportDialog*>(QStringLiteral("importDialog")));
    QCOMPARE(c.storedSessions().size(), std::size_t{1});
}

QTEST_MAIN(ImportRoadTest)
#include "import_road_test.moc"
