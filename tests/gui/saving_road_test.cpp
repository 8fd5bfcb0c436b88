// What a person types reaches the disk on its own, a moment later, with nothing else to save it
// (no tab switch, clock press or quit); and a quit on a signal never waits for anyone, telling at
// the next start what it could not show.
#include <sys/stat.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <csignal>

#include "gui/gui_test_support.h"
#include "platform/strings_table.h"
#include "storage/kept_notices.h"
#include "support/headless/headless_records.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// The idle save comes at most 2 s after the edit; the rest is room for a slow build.
constexpr int kIdleSaveWaitMs = 3000;

QString english(const char* key) {
    return QString::fromStdString(StringsTable::english().text(key));
}

// Closes every alert or notice box that shows while it runs, counting them: a box that waits for
// an answer must fail the test, not hang it.
class BoxWatch {
public:
    BoxWatch() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            for (const char* name : {"alertPanel", "noticePanel"})
                if (QMessageBox* box = visibleBox(name)) {
                    ++seen_;
                    box->reject();
                }
        });
        poll_.start(10);
    }
    int seen() const { return seen_; }

private:
    QTimer poll_;
    int seen_ = 0;
};

}  // namespace

class SavingRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void aTypedNameReachesTheDiskOnItsOwn();
    void notesTypedIntoTheOpenSheetReachTheDisk();
    void aSignalQuitNeverWaitsAndTheNextStartTellsWhatFailed();
    void aSignalEndsAQuestionAlreadyOpenWithoutItsAnswer();
    void whileNobodyIsThereAlertsAndNoticesAreKeptUnshown();
};

void SavingRoadTest::aTypedNameReachesTheDiskOnItsOwn() {
    AppUnderTest t("typed-name");
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    const std::string file = t.dataFile("clients.hvd");
    QCOMPARE(readTexts(file, "clients", {"company"}).size(), std::size_t{1});

    QTableView* clients = t.tableOf(Tab::Clients);
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "company"),
                         "Nordlys Design AS"));
    QTRY_COMPARE_WITH_TIMEOUT(readTexts(file, "clients", {"company"}).at(0)["company"],
                              OptText("Nordlys Design AS"), kIdleSaveWaitMs);
    QCOMPARE(t.child<QTabWidget>("mainTabView")->currentIndex(), tabIndex(Tab::Clients));
}

void SavingRoadTest::notesTypedIntoTheOpenSheetReachTheDisk() {
    AppUnderTest t("typed-notes");
    appController& c = t.controller();
    c.setStoredSessions({makeSession(c.recordContext(), "P1", 0.0, 60.0, "S1")});
    QVERIFY(t.showAndActivate());
    clickTab(t, tabIndex(Tab::AllSessions));
    QTableView* sessions = t.tableOf(Tab::AllSessions);
    const QModelIndex notesButton = cellAt(sessions, 0, columns::allSessions(), "textNotes");
    QTRY_VERIFY(!notesButton.data().toString().isEmpty());  // the button is in place
    clickCell(sessions, notesButton);
    QDialog* sheet = t.window().notesSheet();
    QTRY_VERIFY(sheet->isVisible());
    auto* notes = sheet->findChild<QPlainTextEdit*>("txtNotesEntry");
    QTest::keyClicks(notes, "Counted the shelves");

    const std::string file = t.dataFile("sessions.hvd");
    QTRY_COMPARE_WITH_TIMEOUT(readTexts(file, "sessions", {"txtNotes"}).at(0)["txtNotes"],
                              OptText("Counted the shelves"), kIdleSaveWaitMs);
    QVERIFY(sheet->isVisible());
    // Closing still writes what is typed last.
    QTest::keyClicks(notes, " twice");
    QTest::mouseClick(sheet->findChild<QPushButton*>("endNotesWindow"), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(c.storedSessions().at(0)->txtNotes(), OptText("Counted the shelves twice"));
}

void SavingRoadTest::aSignalQuitNeverWaitsAndTheNextStartTellsWhatFailed() {
    // The clients file is a link into a folder that does not exist: every save of it fails.
    QString link;
    AppUnderTest t("signal-quit", [&](const QString& dataFolder) {
        link = dataFolder + "/clients.hvd";
        QVERIFY(QFile::link(dataFolder + "/../missing-folder/clients.hvd", link));
    });
    QVERIFY(t.showAndActivate());
    // The first save at start-up failed and said so; the person has read it.
    QTRY_VERIFY(visibleBox("noticePanel"));
    visibleBox("noticePanel")->accept();
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    QTableView* clients = t.tableOf(Tab::Clients);
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "company"), "Acme"));

    const int alertsBefore = t.app->alerts().alertCount();
    const int noticesBefore = t.app->notices().shownCount();
    {
        BoxWatch watch;
        t.app->quitOnSignals();
        ::raise(SIGTERM);
        QTRY_VERIFY(!t.window().isVisible());
        QCOMPARE(watch.seen(), 0);
    }
    QCOMPARE(t.app->alerts().alertCount(), alertsBefore);
    QCOMPARE(t.app->notices().shownCount(), noticesBefore);
    const std::string title = english("quitSaveFailedUnseen").toStdString();
    QCOMPARE(t.log.countPrefix("Not shown while quitting on a signal, kept for the next start: " +
                               title),
             1);
    const std::string kept = keptNoticesPath(t.app->dataFolder());
    struct stat st {};
    QCOMPARE(::stat(kept.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);

    // The person mends the folder and starts again: the notice of the failed save shows, once.
    QVERIFY(QFile::remove(link));
    DesktopAppOptions options;
    options.dataFolder = t.app->dataFolder();
    options.settingsPath = (t.root + "/config/Deziriri_RIR/hvSettings.plist").toStdString();
    options.clock = &t.clock;
    options.log = &t.log;
    t.app.reset();
    t.app = std::make_unique<DesktopApp>(options);
    QVERIFY(t.showWindow());
    QTRY_VERIFY(visibleBox("noticePanel"));
    QMessageBox* notice = visibleBox("noticePanel");
    QCOMPARE(notice->text(), english("quitSaveFailedUnseen"));
    QVERIFY(notice->informativeText().contains(link));
    QVERIFY(!QFile::exists(QString::fromStdString(kept)));
    notice->accept();
    // Once: no other notice waits to show.
    QCOMPARE(t.app->notices().shownCount(), 1);
    QCOMPARE(t.app->notices().waitingCount(), std::size_t{0});
}

void SavingRoadTest::aSignalEndsAQuestionAlreadyOpenWithoutItsAnswer() {
    AppUnderTest t("signal-during-question");
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    QTableView* clients = t.tableOf(Tab::Clients);
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "company"), "Acme"));
    clickCell(clients, cellAt(clients, 0, columns::clients(), "company"));

    // The deletion question is open when the signal comes; nobody answers it.
    t.app->quitOnSignals();
    bool questionOpen = false;
    QTimer::singleShot(0, [&] {
        questionOpen = visibleBox("alertPanel") != nullptr;
        ::raise(SIGTERM);
    });
    QTest::mouseClick(t.child<QPushButton>("deleteClient"), Qt::LeftButton);
    QVERIFY(questionOpen);
    QTRY_VERIFY(!t.window().isVisible());
    QCOMPARE(t.controller().arrClients().size(), std::size_t{1});
    QCOMPARE(readTexts(t.dataFile("clients.hvd"), "clients", {"company"}).at(0)["company"],
             OptText("Acme"));
}

void SavingRoadTest::whileNobodyIsThereAlertsAndNoticesAreKeptUnshown() {
    QtAlerts alerts;
    QtNotices notices;
    notices.showNotice("Waiting", "told before the signal");
    std::vector<std::string> kept;
    const UnseenMessage keep = [&](const std::string& title, const std::string& message) {
        kept.push_back(title + ": " + message);
    };
    BoxWatch watch;
    alerts.keepInsteadOfAsking(keep);
    notices.keepInsteadOfShowing(keep);
    // Each alert answers as Escape would: never a deletion, never another try.
    QCOMPARE(alerts.runAlertPanel("Delete?", "Rows", "Delete", "Keep", "Cancel"), -1);
    QCOMPARE(alerts.runAlertPanel("Not saved", "Disk full", "Retry", "Quit Anyway", std::nullopt),
             0);
    notices.showNotice("Later", "told during the quit");
    notices.showWaitingNow();
    QCOMPARE(watch.seen(), 0);
    QCOMPARE(notices.shownCount(), 0);
    QCOMPARE(notices.waitingCount(), std::size_t{0});
    QCOMPARE(kept,
             std::vector<std::string>({"Waiting: told before the signal", "Delete?: Rows",
                                       "Not saved: Disk full", "Later: told during the quit"}));
}

QTEST_MAIN(SavingRoadTest)
#include "saving_road_test.moc"
