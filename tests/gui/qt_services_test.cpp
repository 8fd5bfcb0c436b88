// The Qt platform services on their own: alert answers by button and by Escape, notices that
// wait for the event loop and come one at a time, sheets that end once, and the log sink's
// batches in the "billable" category, whose information lines are off unless asked for.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "desktop/qt_alerts.h"
#include "desktop/qt_log.h"
#include "desktop/qt_sheets.h"
#include "desktop/qt_views.h"
#include "desktop/quit_on_signals.h"
#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// Filled by captureBillable while it is installed; each test clears both lists before use.
QStringList captured;
QList<QtMsgType> capturedTypes;
// Messages of any other category are dropped, so only the billable log's output is counted.
void captureBillable(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qstrcmp(context.category, "billable") != 0) return;
    captured << message;
    capturedTypes << type;
}

}  // namespace

class QtServicesTest : public QObject {
    Q_OBJECT
private slots:
    void alertAnswers_data();
    void alertAnswers();
    void enterPressesTheDefaultTheStyleNames_data();
    void enterPressesTheDefaultTheStyleNames();
    void noticesWaitForTheEventLoopAndComeOneAtATime();
    void sheetIsWindowModalAndEndsOnce();
    void logLinesAreWrittenInBatches();
    void logWritesOnlyWarningsUnlessVerbose();
    // Last: it runs and ends the application's own event loop.
    void terminateSignalQuitsTheEventLoop();
};

// Answers are numbered 1 for the first button, 0 for the second and -1 for the third; Escape maps
// to the last button given, so it is Cancel with three, the second with two and OK with one.
void QtServicesTest::alertAnswers_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("press");  // a button title, or empty for Escape
    QTest::addColumn<int>("answer");
    QTest::newRow("first of three") << 3 << "Delete" << 1;
    QTest::newRow("second of three") << 3 << "Keep" << 0;
    QTest::newRow("third of three") << 3 << "Cancel" << -1;
    QTest::newRow("escape with three is Cancel") << 3 << "" << -1;
    QTest::newRow("escape with two is the second") << 2 << "" << 0;
    QTest::newRow("escape with one is OK") << 1 << "" << 1;
}

void QtServicesTest::alertAnswers() {
    QFETCH(int, buttons);
    QFETCH(QString, press);
    QFETCH(int, answer);
    QtAlerts alerts;
    QString shownTitle;
    QStringList shownButtons;
    // The hook records what the box showed before answering; an empty `press` sends Escape instead
    // of clicking.
    onNextAlert([&](QMessageBox* box) {
        shownTitle = box->text();
        for (QAbstractButton* b : box->buttons()) shownButtons << b->text();
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Every button whose title matches is clicked; the titles given are distinct, so one click
        // happens.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press) b->click();
    });
    // Buttons beyond the count are passed as nullopt, and a single button is titled "OK" instead
    // of "Delete".
    const std::optional<std::string> second =
        buttons >= 2 ? std::optional<std::string>("Keep") : std::nullopt;
    const std::optional<std::string> third =
        buttons >= 3 ? std::optional<std::string>("Cancel") : std::nullopt;
    const int result = alerts.runAlertPanel("Delete the client?", "It goes for good.",
                                            buttons == 1 ? "OK" : "Delete", second, third);
    QCOMPARE(result, answer);
    QCOMPARE(shownTitle, QString("Delete the client?"));
    // The box must show exactly the buttons passed, with nothing added.
    QCOMPARE(shownButtons.size(), buttons);
}

void QtServicesTest::enterPressesTheDefaultTheStyleNames_data() {
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("kind");
    QTest::newRow("first, a warning") << 1 << int(AlertKind::Warning);
    QTest::newRow("second, a question") << 0 << int(AlertKind::Question);
    QTest::newRow("third, an information") << -1 << int(AlertKind::Information);
}

void QtServicesTest::enterPressesTheDefaultTheStyleNames() {
    QFETCH(int, defaultAnswer);
    QFETCH(int, kind);
    QtAlerts alerts;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    onNextAlert([&](QMessageBox* box) {
        shownIcon = box->icon();
        QTest::keyClick(box, Qt::Key_Return);
    });
    const int result =
        alerts.runAlertPanel("Delete the client?", "It goes for good.", "Delete", "Keep", "Cancel",
                             AlertStyle{defaultAnswer, static_cast<AlertKind>(kind)});
    // Return presses the button chosen by the style, so the result uses the same 1, 0, -1
    // numbering.
    QCOMPARE(result, defaultAnswer);
    // Indexed by the kind's integer value, so the icons are listed in AlertKind's order: Warning,
    // Information, Question.
    const QMessageBox::Icon expected[] = {QMessageBox::Warning, QMessageBox::Information,
                                          QMessageBox::Question};
    QCOMPARE(shownIcon, expected[kind]);
}

void QtServicesTest::noticesWaitForTheEventLoopAndComeOneAtATime() {
    QtNotices notices;
    notices.showNotice("A data file could not be read", "clients.hvd was copied aside.");
    notices.showNotice("Billable could not save your data", "The disk is full.");
    // Nothing shows while the current event is still running.
    QCOMPARE(notices.shownCount(), 0);
    QVERIFY(!visibleBox("noticePanel"));

    // QTRY spins the event loop; the first notice shows and the second waits behind it.
    QTRY_VERIFY(visibleBox("noticePanel"));
    QCOMPARE(visibleBox("noticePanel")->text(), QString("A data file could not be read"));
    QVERIFY(visibleBox("noticePanel")->informativeText().contains("clients.hvd"));
    QCOMPARE(notices.waitingCount(), std::size_t{1});
    // Dismissing the shown notice lets the waiting one show, which brings shownCount to 2.
    visibleBox("noticePanel")->button(QMessageBox::Ok)->click();
    QTRY_COMPARE(notices.shownCount(), 2);
    QTRY_VERIFY(visibleBox("noticePanel"));
    QCOMPARE(visibleBox("noticePanel")->text(), QString("Billable could not save your data"));
    visibleBox("noticePanel")->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!visibleBox("noticePanel"));
}

void QtServicesTest::sheetIsWindowModalAndEndsOnce() {
    QWidget main;
    // The dialog is parented to `main`, which deletes it when the test ends.
    auto* dialog = new QDialog(&main);
    QtWindow mainWindow(&main);
    QtWindow sheet(dialog);
    QtSheets sheets;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    std::vector<int> ends;
    sheets.beginSheet(sheet, mainWindow, [&](Window& w, int code) {
        // The end callback receives the sheet's own window.
        QCOMPARE(&w, static_cast<Window*>(&sheet));
        ends.push_back(code);
    });
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(sheets.isOpen(sheet));
    // A second begin while it is open changes nothing.
    sheets.beginSheet(sheet, mainWindow, [&](Window&, int) { ends.push_back(99); });

    // orderOut hides the dialog without ending the sheet; then two endSheet calls with code 1 run
    // the first callback once, and the 99 callback from the ignored second begin never runs.
    sheets.orderOut(sheet);
    QVERIFY(!dialog->isVisible());
    sheets.endSheet(sheet, 1);
    sheets.endSheet(sheet, 1);
    QCOMPARE(ends, std::vector<int>{1});
    QVERIFY(!sheets.isOpen(sheet));
}

void QtServicesTest::logLinesAreWrittenInBatches() {
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureBillable);
    // Verbose logging lets information lines through; without it they would be dropped.
    enableVerboseLog();
    {
        QtLog log;
        log.line("Row Count = 3");
        log.line("date format is = 0");
        QVERIFY(captured.isEmpty());  // collected, not yet written
        // Spinning the event loop writes the pending lines as one message, joined by newlines.
        QTRY_COMPARE(captured.size(), 1);
        QCOMPARE(captured[0], QString("Row Count = 3\ndate format is = 0"));

        captured.clear();
        // Reaching kBatchLines writes at once: one message of kBatchLines lines, so kBatchLines -
        // 1 newlines.
        for (int i = 0; i < QtLog::kBatchLines; ++i) log.line("File Saved");
        QCOMPARE(captured.size(), 1);  // a full batch goes at once
        QCOMPARE(captured[0].count('\n'), QtLog::kBatchLines - 1);

        captured.clear();
        log.line("dealloc called");
    }
    // Destroying the log writes the lines still pending.
    QCOMPARE(captured, QStringList{"dealloc called"});  // the rest goes at the end

    captured.clear();
    // With billable.info switched off, even a flushed line reaches no handler; the rules are reset
    // to empty afterwards.
    QLoggingCategory::setFilterRules(QStringLiteral("billable.info=false"));
    {
        QtLog log;
        log.line("Row Count = 3");
        log.flush();
    }
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(captured.isEmpty());
    // The earlier handler is put back so later tests do not capture.
    qInstallMessageHandler(previous);
}

void QtServicesTest::logWritesOnlyWarningsUnlessVerbose() {
    captured.clear();
    capturedTypes.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureBillable);
    {
        QtLog log;
        log.line("date format is = 0");
        log.line("File Saved, saved Sessions = 200000");
        log.warning("File not saved: the disk is full");
        log.line("Button State = 0");
        log.flush();
        QTest::qWait(0);  // a batch waiting for the event loop would go now
    }
    // Without verbose the information lines are dropped and only the warning arrives, as a warning
    // message.
    QCOMPARE(captured, QStringList{"File not saved: the disk is full"});
    QCOMPARE(capturedTypes, QList<QtMsgType>{QtWarningMsg});

    // --verbose: every line, the warning after the lines logged before it.
    captured.clear();
    capturedTypes.clear();
    enableVerboseLog();
    {
        QtLog log;
        log.line("date format is = 0");
        log.warning("Backup not made: no room");
        log.line("Button State = 0");
    }
    // Clears the logging filter rules before the checks.
    QLoggingCategory::setFilterRules(QString());
    // The pending line is written before the warning, so the order matches the order logged.
    QCOMPARE(captured,
             (QStringList{"date format is = 0", "Backup not made: no room", "Button State = 0"}));
    QCOMPARE(capturedTypes, (QList<QtMsgType>{QtInfoMsg, QtWarningMsg, QtInfoMsg}));
    qInstallMessageHandler(previous);
}

void QtServicesTest::terminateSignalQuitsTheEventLoop() {
    QuitOnSignals quitOnSignals;
    QVERIFY(quitOnSignals.installed());
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    bool timedOut = false;
    QObject timers;  // ends the timers with the test
    // SIGTERM is raised from inside exec(); the ten-second timer exits with 1 and sets timedOut
    // only if the signal did not end the loop.
    QTimer::singleShot(0, &timers, [] { std::raise(SIGTERM); });
    QTimer::singleShot(10000, &timers, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    // The process lives on, and the application's loop ends as on File > Quit.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!timedOut);
    // aboutToQuit fires exactly once, as for a normal quit.
    QCOMPARE(aboutToQuit.size(), 1);
}

QTEST_MAIN(QtServicesTest)
#include "qt_services_test.moc"
