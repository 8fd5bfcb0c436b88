// The time-tracking road through the real window: a client, a project, a session stamped by two
// presses of its clock button (by mouse, then by keyboard) a few seconds apart on a manual clock,
// notes typed into the sheet, the total on the projects tab and the files on disk; then the quick
// timer, viewing, clearing and deleting sessions.
#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include "desktop/session_status.h"
#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

const ColumnList& kSessionColumns = columns::sessions();
const ColumnList& kProjectColumns = columns::projects();

// What a widget has painted since this was made.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
    const QRegion& region() const { return region_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) region_ += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }

private:
    QRegion region_;
};

}  // namespace

class TimeTrackingRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void clockNotesAndTotal();
    void runningSessionShowsInStatusBarAcrossMidnight();
    void quickTimerAttachViewClearAndDelete();
};

void TimeTrackingRoadTest::clockNotesAndTotal() {
    AppUnderTest t("road");
    QVERIFY(t.showAndActivate());
    addClientAndProject(t, "Acme Widgets Ltd", "Stock app");

    QTest::mouseClick(t.child<QPushButton>("addSession"), Qt::LeftButton);
    QCOMPARE(t.child<QTabWidget>("mainTabView")->currentIndex(), 2);
    QTableView* sessions = t.tableOf(Tab::Sessions);
    QCOMPARE(sessions->model()->rowCount(), 1);
    QCOMPARE(cellAt(sessions, 0, kSessionColumns, "projectName").data().toString(),
             QString("Stock app"));

    // First press by mouse: the start. The status bar shows the running session.
    const QModelIndex clock = cellAt(sessions, 0, kSessionColumns, "startClock");
    QTRY_COMPARE(clock.data().toString(), QString("Set"));
    // Assistive technology reads the clock's state, then the button.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(sessions);
    QVERIFY(table && table->tableInterface());
    QAccessibleInterface* clockCell = table->tableInterface()->cellAt(0, clock.column());
    QCOMPARE(clockCell->text(QAccessible::Name), QString("Not started"));
    QCOMPARE(clockCell->text(QAccessible::Description), QString("Set"));
    t.clock.advance(0.4);
    clickCell(sessions, clock);
    const SessionPtr session = t.controller().arrSessions().at(0);
    QCOMPARE(session->startTime(), OptDate(dateFromLocalParts({2026, 12, 11, 9, 0, 0})));
    QCOMPARE(cellAt(sessions, 0, kSessionColumns, "startTime").data().toString(),
             QString("09:00:00"));
    QVERIFY(t.window().sessionStatus()->entryTexts().value(0).contains("Stock app"));
    QCOMPARE(clockCell->text(QAccessible::Name), QString("Running, 0:00:00"));
    QCOMPARE(readDates(t.dataFile("sessions.hvd"), "sessions", "startTime").at(0),
             session->startTime());

    // Second press a few seconds later, from the keyboard: the end.
    t.clock.advance(4.3);
    sessions->setFocus();
    sessions->setCurrentIndex(clock);
    // The press paints the stamp into its cell, not only into the record (the status bar, whose
    // entry goes, is out of the way so that its change moves nothing in the window). Hiding it
    // lets the table grow; once the grown table has painted all of itself, no repaint is pending.
    const int heightBefore = sessions->viewport()->height();
    t.window().statusBar()->hide();
    PaintedArea relaidOut(sessions->viewport());
    QTRY_VERIFY(sessions->viewport()->height() > heightBefore &&
                QRegion(sessions->viewport()->rect()).subtracted(relaidOut.region()).isEmpty());
    PaintedArea painted(sessions->viewport());
    QTest::keyClick(sessions, Qt::Key_Space);
    QTRY_VERIFY(painted.region().intersects(
        sessions->visualRect(cellAt(sessions, 0, kSessionColumns, "endTime"))));
    t.window().statusBar()->show();
    QVERIFY(session->endTime().has_value());
    QCOMPARE(*session->endTime() - *session->startTime(), 4.0);
    QCOMPARE(cellAt(sessions, 0, kSessionColumns, "endTime").data().toString(),
             QString("09:00:04"));
    QVERIFY(t.window().sessionStatus()->entryTexts().isEmpty());
    QCOMPARE(clockCell->text(QAccessible::Name), QString("Finished, 0:00:04"));
    QCOMPARE(readDates(t.dataFile("sessions.hvd"), "sessions", "endTime").at(0),
             session->endTime());

    // Notes, typed into the sheet and closed.
    clickCell(sessions, cellAt(sessions, 0, kSessionColumns, "textNotes"));
    QDialog* sheet = t.window().notesSheet();
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    auto* notes = sheet->findChild<QPlainTextEdit*>("txtNotesEntry");
    QVERIFY(notes);
    QVERIFY(notes->toPlainText().isEmpty());
    QTest::keyClicks(notes, "Counted the shelves");
    QTest::mouseClick(sheet->findChild<QPushButton*>("endNotesWindow"), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(session->txtNotes(), OptText("Counted the shelves"));
    QCOMPARE(t.log.count("sheet ended: code = 1"), 1);

    // From the keyboard: Session Notes (Ctrl+Shift+O), type, Escape keeps what was typed.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(notes->toPlainText(), QString("Counted the shelves"));
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, " twice");
    QTest::keyClick(notes, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(session->txtNotes(), OptText("Counted the shelves twice"));

    // The projects tab recomputes the total when it comes to the front.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_2));
    QCOMPARE(t.child<QTabWidget>("mainTabView")->currentIndex(), 1);
    QCOMPARE(cellAt(t.tableOf(Tab::Projects), 0, kProjectColumns, "totalTime").data().toString(),
             QString("0:0:4"));
    // The all-sessions tab shows the very same session.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_4));
    QCOMPARE(cellAt(t.tableOf(Tab::AllSessions), 0, columns::allSessions(), "txtNotes")
                 .data()
                 .toString(),
             QString("Counted the shelves twice"));

    t.app->quit();
    const auto stored = readTexts(t.dataFile("sessions.hvd"), "sessions",
                                  {"projectName", "clientName", "txtNotes", "projectIDref"});
    QCOMPARE(stored.size(), std::size_t{1});
    QCOMPARE(stored[0].at("txtNotes"), OptText("Counted the shelves twice"));
    QCOMPARE(stored[0].at("clientName"), OptText("Acme Widgets Ltd"));
    const auto projects = readTexts(t.dataFile("projects.hvd"), "projects",
                                    {"projectName", "totalTime", "projectID"});
    QCOMPARE(projects.at(0).at("projectName"), OptText("Stock app"));
    QCOMPARE(projects.at(0).at("totalTime"), OptText("0:0:4"));
    QCOMPARE(stored[0].at("projectIDref"), projects.at(0).at("projectID"));
    QCOMPARE(readTexts(t.dataFile("clients.hvd"), "clients", {"company"}).at(0).at("company"),
             OptText("Acme Widgets Ltd"));
}

void TimeTrackingRoadTest::runningSessionShowsInStatusBarAcrossMidnight() {
    AppUnderTest t("midnight");
    QVERIFY(t.showAndActivate());
    addClientAndProject(t, "Nordlys Design AS", "Night shift");
    t.clock.set(dateFromLocalParts({2026, 12, 11, 23, 59, 0}));
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_T));  // Add Session
    QTableView* sessions = t.tableOf(Tab::Sessions);
    QCOMPARE(sessions->model()->rowCount(), 1);
    // The new session is the selected row: Set Clock stamps it.
    QCOMPARE(t.window().table(Tab::Sessions).selectedRow(), 0);
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_K));  // Set Clock

    SessionStatus* status = t.window().sessionStatus();
    QCOMPARE(status->entryTexts(),
             QStringList{"Since 23:59:00 (0:00:00): Night shift for Nordlys Design AS"});
    t.clock.advance(125);  // the entry follows the clock on its own, every second
    QTRY_COMPARE(status->entryTexts(),
                 QStringList{"Since 12/11/2026 23:59:00 (0:02:05): Night shift for Nordlys "
                             "Design AS"});

    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_K));
    QVERIFY(status->entryTexts().isEmpty());
    QCOMPARE(cellAt(sessions, 0, kSessionColumns, "startTime").data().toString(),
             QString("23:59:00"));
    QCOMPARE(cellAt(sessions, 0, kSessionColumns, "endTime").data().toString(),
             QString("00:01:05 +1 day"));
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_2));
    QCOMPARE(cellAt(t.tableOf(Tab::Projects), 0, kProjectColumns, "totalTime").data().toString(),
             QString("0:2:5"));
}

void TimeTrackingRoadTest::quickTimerAttachViewClearAndDelete() {
    AppUnderTest t("quick");
    QVERIFY(t.showAndActivate());
    addClientAndProject(t, "Blue Heron Cafe", "Menu website");
    QTest::mouseClick(t.child<QPushButton>("addSession"), Qt::LeftButton);  // row 0: the project's

    QTest::mouseClick(t.child<QPushButton>("quickTimerStart"), Qt::LeftButton);
    QTableView* sessions = t.tableOf(Tab::Sessions);
    QCOMPARE(sessions->model()->rowCount(), 2);
    const SessionPtr quick = t.controller().arrSessions().at(1);
    QVERIFY(quick->startTime().has_value());
    QVERIFY(!quick->projectIDref().has_value());
    QVERIFY(t.window().sessionStatus()->entryTexts().value(0).endsWith("Quick timer session"));

    QVERIFY(typeIntoCell(sessions, cellAt(sessions, 1, kSessionColumns, "clientName"),
                         "Blue Heron Cafe"));
    QVERIFY(typeIntoCell(sessions, cellAt(sessions, 1, kSessionColumns, "projectName"),
                         "Menu website"));
    t.clock.advance(60);
    clickCell(sessions, cellAt(sessions, 1, kSessionColumns, "startClock"));
    QCOMPARE(*quick->endTime() - *quick->startTime(), 60.0);
    QTest::mouseClick(t.child<QPushButton>("promptQTchange"), Qt::LeftButton);
    QCOMPARE(quick->projectIDref(), t.controller().arrProjects().at(0)->projectID());

    // View Sessions from the projects tab: every stored session, at the project's first one.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_2));
    clickCell(t.tableOf(Tab::Projects),
              cellAt(t.tableOf(Tab::Projects), 0, kProjectColumns, "projectName"));
    QTest::mouseClick(t.child<QPushButton>("viewSessions"), Qt::LeftButton);
    QCOMPARE(t.child<QTabWidget>("mainTabView")->currentIndex(), 3);
    QTableView* all = t.tableOf(Tab::AllSessions);
    QCOMPARE(all->model()->rowCount(), 2);
    QCOMPARE(t.window().table(Tab::AllSessions).selectedRowIndexes(), IndexSet{0});

    // Deleting the quick timer's stored session leaves it on the sessions tab.
    clickCell(all, cellAt(all, 1, columns::allSessions(), "projectName"));
    answerNextAlert("Delete");
    QTest::mouseClick(t.child<QPushButton>("deleteStoredSession"), Qt::LeftButton);
    QCOMPARE(all->model()->rowCount(), 1);
    QCOMPARE(t.controller().storedSessions().size(), std::size_t{1});
    QCOMPARE(t.controller().arrSessions().size(), std::size_t{2});

    // Clear takes a session off this run's list only; it stays stored.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_3));
    clickCell(sessions, cellAt(sessions, 0, kSessionColumns, "projectName"));
    QTest::mouseClick(t.child<QPushButton>("clearSessions"), Qt::LeftButton);
    QCOMPARE(sessions->model()->rowCount(), 1);
    QCOMPARE(t.controller().storedSessions().size(), std::size_t{1});

    // Delete Selected Rows (Del) deletes the project after the confirmation.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_2));
    clickCell(t.tableOf(Tab::Projects),
              cellAt(t.tableOf(Tab::Projects), 0, kProjectColumns, "projectName"));
    answerNextAlert("Delete");
    QTest::keyClick(t.tableOf(Tab::Projects), Qt::Key_Delete);
    QCOMPARE(t.tableOf(Tab::Projects)->model()->rowCount(), 0);
    QVERIFY(t.controller().arrProjects().empty());
    QCOMPARE(readTexts(t.dataFile("projects.hvd"), "projects", {"projectName"}).size(),
             std::size_t{0});
}

QTEST_MAIN(TimeTrackingRoadTest)
#include "time_tracking_road_test.moc"
