// Exporting a project's sessions through the real window and the real save panel: the Projects
// tab's button writes the property list, File > Export Sessions as CSV (by its shortcut) offers
// "<project>.csv" in the documents folder and writes the CSV, and a cancelled panel writes
// nothing. A name typed without an extension gets the export's own, before the panel asks about
// replacing a file of that name.
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include "format/plist.h"
#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

struct PanelSeen {
    QString name;    // what the file name field offered
    QString folder;  // the folder the panel opened in
    bool shown = false;
};

// Answers the next file dialog once it shows: puts `path` in place of the offered name and
// presses Enter, or presses Escape when `path` is empty. What the dialog offered goes to `seen`.
void answerNextFileDialog(const QString& path, PanelSeen* seen) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        if (++*waited > 500) poll->deleteLater();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!name || !dialog->isVisible()) continue;
            poll->stop();
            poll->deleteLater();
            seen->shown = true;
            seen->name = name->text();
            seen->folder = dialog->directory().absolutePath();
            if (path.isEmpty()) {
                QTest::keyClick(name, Qt::Key_Escape);
                return;
            }
            // Set rather than typed key by key: the field's completer would pop up over it.
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
    });
    poll->start(10);
}

std::string fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

const Date kDay = 818640000.0;  // 2026-12-11 00:00:00 UTC (TZ=UTC)

// Project "Roof / Attic" (P1) with two stored sessions, beside another project's session.
void storeRoofSessions(appController& c) {
    const RecordContextPtr& ctx = c.recordContext();
    auto project = [&](const char* id, const char* name) {
        ProjectPtr p = Project::create(ctx);
        p->setProjectID(std::string(id));
        p->setProjectName(std::string(name));
        p->setClientName(std::string("Acme"));
        return p;
    };
    auto session = [&](const char* ref, Date start, OptDate end, const char* notes) {
        SessionPtr s = Session::create(ctx);
        s->setProjectIDref(std::string(ref));
        s->setProjectName(std::string("Roof / Attic"));
        s->setClientName(std::string("Acme"));
        s->setSessionDate(kDay);
        s->setStartTime(start);
        s->setEndTime(end);
        s->setTxtNotes(std::string(notes));
        return s;
    };
    c.setProjects({project("P0", "Other"), project("P1", "Roof / Attic")});
    c.setStoredSessions(
        {session("P1", kDay + 23 * 3600.0, kDay + 25 * 3600.0, "tiles, \"red\"\nok"),
         session("P0", kDay, kDay + 60.0, "other project"),
         session("P1", kDay + 8 * 3600.0, std::nullopt, "")});
}

}  // namespace

class ExportRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void exportThroughTheSavePanel();
    void aNameTypedWithoutExtensionGetsTheExportsOwn();
};

void ExportRoadTest::exportThroughTheSavePanel() {
    AppUnderTest t("export");
    storeRoofSessions(t.controller());
    QVERIFY(t.showAndActivate());
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Projects));
    QTableView* projects = t.tableOf(Tab::Projects);
    clickCell(projects, cellAt(projects, 1, columns::projects(), "projectName"));

    // The Projects tab's button: the property list of lines.
    auto* button = t.child<QPushButton>("exportProjectSessions");
    QCOMPARE(button->accessibleName(), QString("Export Sessions"));
    const QString plistPath = t.root + "/roof sessions.plist";
    PanelSeen plain;
    answerNextFileDialog(plistPath, &plain);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(plain.shown);
    QVERIFY(plain.name.isEmpty());  // nothing suggested
    std::vector<std::string> lines;
    const PlistValue root = parsePropertyList(fileText(plistPath));
    for (const PlistValue& item : root.asArray()) lines.push_back(item.asString());
    QCOMPARE(lines, (std::vector<std::string>{
                        ",'Client','Project','Date','Start Time','End Time','Notes',",
                        ",'Acme','Roof / Attic','12/11/2026','23:00:00','01:00:00','tiles, "
                        "\"red\"\nok',",
                        ",'Acme','Roof / Attic','12/11/2026','08:00:00','(null)','',"}));
    QVERIFY(t.log.count("save csv path: " + plistPath.toStdString()) == 1);

    // File > Export Sessions as CSV, by its shortcut, from another tab; cancelled first.
    const QString documents = QDir::homePath() + "/Documents";
    QVERIFY(QDir().mkpath(documents));
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::AllSessions));
    PanelSeen cancelled;
    answerNextFileDialog(QString(), &cancelled);
    t.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t.window()));
    QTest::keyClick(&t.window(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(cancelled.shown);
    QCOMPARE(cancelled.name, QString("Roof - Attic.csv"));
    QCOMPARE(cancelled.folder, documents);
    QCOMPARE(t.log.count("save csv path: (null)"), 1);
    QVERIFY(QDir(documents).isEmpty());

    const QString csvPath = documents + "/roof.csv";
    PanelSeen csv;
    answerNextFileDialog(csvPath, &csv);
    t.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t.window()));
    QTest::keyClick(&t.window(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(csv.shown);
    QCOMPARE(
        fileText(csvPath),
        std::string("\xEF\xBB\xBF\"Client\",\"Project\",\"Date\",\"Start\",\"End\",\"Duration\","
                    "\"Hours\",\"Notes\"\r\n"
                    "\"Acme\",\"Roof / Attic\",\"2026-12-11\",\"23:00:00\",\"01:00:00\","
                    "\"2:00:00\",\"2.00\",\"tiles, \"\"red\"\"\nok\"\r\n"
                    "\"Acme\",\"Roof / Attic\",\"2026-12-11\",\"08:00:00\",\"\",\"\",\"\","
                    "\"\"\r\n"));
    // Only the chosen file: no temporary file is left beside it.
    QCOMPARE(QDir(documents).entryList(QDir::Files), QStringList{"roof.csv"});
}

// Answers the next question the file dialog asks over itself (whether to replace a file) with
// No, keeping its text in `told`, and then cancels the dialog, which stays open after a No.
void declineNextReplaceQuestion(QString* told) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        if (++*waited > 500) poll->deleteLater();
        for (QWidget* w : QApplication::allWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            auto* dialog = box ? qobject_cast<QFileDialog*>(box->parentWidget()) : nullptr;
            if (!dialog || !box->isVisible()) continue;
            poll->stop();
            poll->deleteLater();
            *told = box->text();
            box->button(QMessageBox::No)->click();
            QTimer::singleShot(10, dialog, &QFileDialog::reject);
            return;
        }
    });
    poll->start(10);
}

void ExportRoadTest::aNameTypedWithoutExtensionGetsTheExportsOwn() {
    AppUnderTest t("export-extension");
    storeRoofSessions(t.controller());
    QVERIFY(t.showAndActivate());
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Projects));
    QTableView* projects = t.tableOf(Tab::Projects);
    clickCell(projects, cellAt(projects, 1, columns::projects(), "projectName"));
    const auto exportCsv = [&](const QString& typed) {
        PanelSeen seen;
        answerNextFileDialog(typed, &seen);
        t.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&t.window()));
        QTest::keyClick(&t.window(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(seen.shown);
    };

    PanelSeen plist;
    answerNextFileDialog(t.root + "/roof", &plist);
    QTest::mouseClick(t.child<QPushButton>("exportProjectSessions"), Qt::LeftButton);
    QVERIFY(plist.shown);
    QVERIFY(QFileInfo::exists(t.root + "/roof.plist"));
    QCOMPARE(parsePropertyList(fileText(t.root + "/roof.plist")).asArray().size(), 3u);

    exportCsv(t.root + "/roof");
    exportCsv(t.root + "/roof.txt");  // an extension of the user's own stays
    QVERIFY(fileText(t.root + "/roof.csv").find("\"Roof / Attic\"") != std::string::npos);
    QCOMPARE(fileText(t.root + "/roof.txt"), fileText(t.root + "/roof.csv"));
    QVERIFY(!QFileInfo::exists(t.root + "/roof"));

    // "roof" now names an existing "roof.csv": the panel asks before replacing it.
    QVERIFY(QFile::resize(t.root + "/roof.csv", 1));
    QString asked;
    declineNextReplaceQuestion(&asked);
    exportCsv(t.root + "/roof");
    QVERIFY2(asked.contains("roof.csv"), qPrintable(asked));
    QCOMPARE(QFileInfo(t.root + "/roof.csv").size(), qint64(1));  // left as it was
    QCOMPARE(t.log.count("save csv path: (null)"), 1);
}

QTEST_MAIN(ExportRoadTest)
#include "export_road_test.moc"
