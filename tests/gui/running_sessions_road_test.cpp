// Running sessions through the real window: the clock's state beside its button and the Duration
// column, kept live; a press on a finished session that asks first; the status bar's running
// sessions with their Stop buttons and shortcut; the question a quit asks; and the dialog that
// points out a session left running on an earlier day.
#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "controller/session_clock_state.h"
#include "desktop/session_status.h"
#include "gui/gui_test_support.h"
#include "support/headless/headless_records.h"

using namespace billable;
using namespace billable::guitest;

namespace {

const ColumnList& kSessionColumns = columns::sessions();
const ColumnList& kAllColumns = columns::allSessions();

// The tests run with TZ=UTC; the application's clock starts at 2026-12-11 09:00:00.
const Date kToday = dateFromLocalParts({2026, 12, 11, 0, 0, 0});
const Date kYesterday = kToday - 86400.0;

// A stored session of project "Roof" (client "Acme") on `day`, started and not stopped.
SessionPtr runningSession(AppUnderTest& t, Date day, Date start, const char* project = "Roof") {
    SessionPtr s = makeSession(t.controller().recordContext(), std::string("P1"), start,
                               std::nullopt, std::string(project));
    s->setSessionDate(day);
    s->setProjectName(std::string(project));
    s->setClientName(std::string("Acme"));
    return s;
}

// Presses Enter on the next alert panel once it shows, and keeps the title of its default button.
void pressEnterOnNextAlert(QString* defaultButton) {
    onNextAlert([defaultButton](QMessageBox* box) {
        *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
}

// Answers the next time question by typing each text in turn into its field and pressing Enter,
// keeping what the question showed: its field's first text and what it said about each refused
// text. An empty text presses Escape.
struct TimeQuestionSeen {
    QString prefill;
    QString message;
    QStringList problems;
    bool shown = false;
};
void answerNextTimeQuestion(QStringList typed, TimeQuestionSeen* seen) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [=]() mutable {
        QDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "timePrompt" && w->isVisible())
                dialog = qobject_cast<QDialog*>(w);
        if (!dialog) return;
        auto* field = dialog->findChild<QLineEdit*>("timePromptField");
        auto* problem = dialog->findChild<QLabel*>("timePromptProblem");
        if (!seen->shown) {
            seen->shown = true;
            seen->prefill = field->text();
            seen->message = dialog->findChild<QLabel*>("timePromptMessage")->text();
        }
        if (!problem->isHidden() && !problem->text().isEmpty() &&
            seen->problems.value(seen->problems.size() - 1) != problem->text())
            seen->problems << problem->text();
        if (typed.isEmpty()) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        const QString next = typed.takeFirst();
        if (next.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Escape);
            return;
        }
        field->selectAll();
        QTest::keyClicks(field, next);
        QTest::keyClick(field, Qt::Key_Return);
    });
    poll->start(20);
}

}  // namespace

class RunningSessionsRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void clockStateDurationAndAFinishedPress();
    void statusBarStopsRunningSessions();
    void quitAsksAboutARunningSession();
    void quitBySignalAsksNothing();
    void sessionLeftRunningIsPointedOutAtStartUp();
};

void RunningSessionsRoadTest::clockStateDurationAndAFinishedPress() {
    AppUnderTest t("clockstate");
    appController& c = t.controller();
    c.setProjects({makeProject(c.recordContext(), "P1", "Roof", "Acme")});
    QVERIFY(t.showAndActivate());
    clickTab(t, tabIndex(Tab::Projects));
    clickCell(t.tableOf(Tab::Projects),
              cellAt(t.tableOf(Tab::Projects), 0, columns::projects(), "projectName"));
    QTest::mouseClick(t.child<QPushButton>("addSession"), Qt::LeftButton);
    QTableView* sessions = t.tableOf(Tab::Sessions);
    const QModelIndex clock = cellAt(sessions, 0, kSessionColumns, "startClock");
    const QModelIndex duration = cellAt(sessions, 0, kSessionColumns, "sessionDuration");
    QTRY_COMPARE(clock.data(Qt::AccessibleTextRole).toString(), QString("Not started"));
    QCOMPARE(clock.data().toString(), QString("Set"));  // the button keeps its title
    QCOMPARE(duration.data().toString(), QString());
    QVERIFY(!(duration.flags() & Qt::ItemIsEditable));
    QCOMPARE(duration.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

    // Clicking the state beside the button only selects the row.
    const QRect cell = sessions->visualRect(clock);
    QTest::mouseClick(sessions->viewport(), Qt::LeftButton, {},
                      QPoint(cell.right() - 10, cell.center().y()));
    QVERIFY(!c.arrSessions()[0]->startTime());
    clickCell(sessions, clock);
    QCOMPARE(clock.data(TableAdapter::ClockStateRole).toInt(), int(billable::ClockState::Running));

    // While it runs, the rows on screen are shown anew every second: the computed cells only, so
    // an editor open in another cell keeps what is typed.
    QSignalSpy changes(t.window().table(Tab::Sessions).adapter(), &QAbstractItemModel::dataChanged);
    t.clock.advance(3912);
    const auto liveCellsShown = [&] {
        return std::any_of(changes.begin(), changes.end(), [&](const QList<QVariant>& change) {
            return change.at(0).toModelIndex() == duration && change.at(1).toModelIndex() == clock;
        });
    };
    QTRY_VERIFY(liveCellsShown());
    for (const QList<QVariant>& change : changes)
        for (int column = change.at(0).toModelIndex().column();
             column <= change.at(1).toModelIndex().column(); ++column)
            QVERIFY(!(sessions->model()->index(0, column).flags() & Qt::ItemIsEditable));
    QCOMPARE(duration.data().toString(), QString("1:05:12"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(sessions);
    QCOMPARE(table->tableInterface()->cellAt(0, clock.column())->text(QAccessible::Name),
             QString("Running, 1:05:12"));

    clickCell(sessions, clock);  // the end, without a question
    QCOMPARE(t.app->alerts().alertCount(), 0);
    const OptDate end = c.arrSessions()[0]->endTime();
    QCOMPARE(clock.data(Qt::AccessibleTextRole).toString(), QString("Finished, 1:05:12"));

    // A third press asks; No is the default, so Enter leaves the end as it is.
    t.clock.advance(600);
    QString defaultButton;
    pressEnterOnNextAlert(&defaultButton);
    clickCell(sessions, clock);
    QCOMPARE(defaultButton, QString("No"));
    QCOMPARE(c.arrSessions()[0]->endTime(), end);
    answerNextAlert("Yes");
    clickCell(sessions, clock);
    QCOMPARE(*c.arrSessions()[0]->endTime() - *end, 600.0);

    // The all-sessions tab shows the state where the clock is, and the same duration.
    clickTab(t, tabIndex(Tab::AllSessions));
    QTableView* all = t.tableOf(Tab::AllSessions);
    QTRY_COMPARE(cellAt(all, 0, kAllColumns, "clockState").data().toString(),
                 QString("Finished, 1:15:12"));
    QCOMPARE(cellAt(all, 0, kAllColumns, "sessionDuration").data().toString(), QString("1:15:12"));
}

void RunningSessionsRoadTest::statusBarStopsRunningSessions() {
    AppUnderTest t("statusbar");
    appController& c = t.controller();
    // Left running by an earlier run this morning.
    c.setStoredSessions({runningSession(t, kToday, kToday + 7 * 3600, "Early"),
                         runningSession(t, kToday, kToday + 7.5 * 3600, "Middle"),
                         runningSession(t, kToday, kToday + 8 * 3600, "Late")});
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("quickTimerStart"), Qt::LeftButton);
    SessionStatus* status = t.window().sessionStatus();
    QCOMPARE(status->entryTexts(), (QStringList{"Since 09:00:00 (0:00:00): Quick timer session",
                                                "Since 08:00:00 (1:00:00): Late for Acme",
                                                "Since 07:30:00 (1:30:00): Middle for Acme"}));
    QCOMPARE(status->moreText(), QString("and 1 more running (see All Sessions)"));

    // One click on an entry's Stop button ends that session now and saves it.
    t.clock.advance(90);
    std::vector<QToolButton*> stops = status->stopButtons();
    QCOMPARE(stops.size(), std::size_t{3});
    QCOMPARE(stops[1]->accessibleName(), QString("Stop Late for Acme"));
    QTest::mouseClick(stops[1], Qt::LeftButton);
    QTRY_COMPARE(status->entryTexts().size(), 3);
    QCOMPARE(c.storedSessions()[2]->endTime(), OptDate(kToday + 9 * 3600 + 90));
    QCOMPARE(readDates(t.dataFile("sessions.hvd"), "sessions", "endTime").at(2),
             OptDate(kToday + 9 * 3600 + 90));
    QVERIFY(status->moreText().isEmpty());

    // Stop Running Session (Ctrl+Shift+K) stops the one listed first, the latest started.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    QVERIFY(c.arrSessions()[0]->endTime().has_value());
    QVERIFY(status->entryTexts().value(0).endsWith("Middle for Acme"));
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    QVERIFY(status->entryTexts().isEmpty());
    QVERIFY(!status->widget()->isVisible());
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    QCOMPARE(t.app->alerts().beepCount(), 1);  // nothing left to stop
}

void RunningSessionsRoadTest::quitAsksAboutARunningSession() {
    AppUnderTest t("quitting");
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("quickTimerStart"), Qt::LeftButton);

    // Cancel: the application goes on, nothing is saved for quitting.
    QString title;
    answerNextAlert("Cancel", &title);
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_Q));
    QCOMPARE(title, QString("A session is still running"));
    QVERIFY(t.window().isVisible());
    QVERIFY(!t.app->settings().textForKey("lastQuit"));
    QVERIFY(!t.controller().runningSessions().empty());

    // The close box asks the same; leaving it running quits with the session still running.
    t.clock.advance(60);
    answerNextAlert("Leave It Running");
    t.window().close();
    QCOMPARE(t.app->settings().textForKey("lastQuit"),
             std::optional<std::string>("2026-12-11T09:01:00Z"));
    QCOMPARE(readDates(t.dataFile("sessions.hvd"), "sessions", "startTime").at(0),
             OptDate(kToday + 9 * 3600));
    QCOMPARE(readDates(t.dataFile("sessions.hvd"), "sessions", "endTime").at(0), OptDate());
}

// A quit by signal (the application's quit() without the window) goes on without a question, and
// the session keeps running.
void RunningSessionsRoadTest::quitBySignalAsksNothing() {
    AppUnderTest t("signalquit");
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("quickTimerStart"), Qt::LeftButton);
    t.app->quit();
    QCOMPARE(t.app->alerts().alertCount(), 0);
    QVERIFY(t.app->settings().textForKey("lastQuit").has_value());
    QCOMPARE(readDates(t.dataFile("sessions.hvd"), "sessions", "endTime").at(0), OptDate());
}

void RunningSessionsRoadTest::sessionLeftRunningIsPointedOutAtStartUp() {
    AppUnderTest t("runaway");
    appController& c = t.controller();
    c.setStoredSessions({runningSession(t, kYesterday, kYesterday + 9 * 3600)});
    QVERIFY(t.app->settings().writeSettings("lastQuit", "2026-12-10T17:30:00Z"));

    TimeQuestionSeen seen;
    answerNextTimeQuestion({"half six", "18:15"}, &seen);
    QVERIFY(t.showWindow());
    QTRY_VERIFY(c.runningSessions().empty());
    QVERIFY(seen.shown);
    QCOMPARE(seen.prefill, QString("17:30:00"));
    QVERIFY(seen.message.contains("Roof for Acme has been running since 12/10/2026 at 09:00:00"));
    QCOMPARE(seen.problems.size(), 1);
    QVERIFY(seen.problems[0].contains("half six"));
    QCOMPARE(c.storedSessions()[0]->endTime(), OptDate(kYesterday + 18.25 * 3600));
    QCOMPARE(readDates(t.dataFile("sessions.hvd"), "sessions", "endTime").at(0),
             OptDate(kYesterday + 18.25 * 3600));
}

QTEST_MAIN(RunningSessionsRoadTest)
#include "running_sessions_road_test.moc"
