// Nothing typed is lost, through the real window: text left in an open cell editor survives a
// tab change by click or shortcut and an action's shortcut; a save that fails while quitting is
// asked about at once; notes typed into the open sheet survive a termination signal; the window
// that shows before the data files are read takes no input and saves nothing until they are.
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <csignal>
#include <filesystem>

#include "desktop/quit_on_signals.h"
#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// Replaces the data folder by a plain file, so that every save fails (as on a full disk).
void blockFolder(const std::string& folder) {
    std::filesystem::remove_all(folder);
    QFile file(QString::fromStdString(folder));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Whether `widget` paints nothing but its background: no rows, no hint.
bool paintsBlank(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) return false;
        }
    }
    return true;
}

// What the window was like when it first painted.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(DesktopApp& app) : app_(app) { app.window().installEventFilter(this); }
    bool seen = false;
    bool loaded = true;
    bool enabled = true;
    // What the first paint set off, in the events waiting then, has run.
    bool settled = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            loaded = app_.controller().dataFilesLoaded();
            enabled = app_.window().isEnabled();
            QTimer::singleShot(0, this, [this] { settled = true; });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DesktopApp& app_;
};

}  // namespace

class DataSafetyRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void typedTextSurvivesATabChange_data();
    void typedTextSurvivesATabChange();
    void aRenamedProjectReachesTheSessionAddedByShortcut();
    void aFailedSaveAtQuitIsAskedAboutAndRetried();
    void notesInTheOpenSheetSurviveATerminationSignal();
    void theWindowShowsBeforeTheFilesAreRead();
};

void DataSafetyRoadTest::typedTextSurvivesATabChange_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("click on the Projects tab") << 0;
    QTest::newRow("Ctrl+2") << 1;
    QTest::newRow("Ctrl+L, a shortcut that shows another tab") << 2;
}

void DataSafetyRoadTest::typedTextSurvivesATabChange() {
    QFETCH(int, how);
    AppUnderTest t(QStringLiteral("tab-change-%1").arg(how));
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    QTableView* clients = t.tableOf(Tab::Clients);
    QVERIFY(startTyping(clients, cellAt(clients, 0, columns::clients(), "company"), "Acme"));
    if (how == 0) {
        clickTab(t, 1);
    } else {
        QTest::keyClick(&t.window(), how == 1 ? Qt::Key_2 : Qt::Key_L, Qt::ControlModifier);
    }
    QVERIFY(t.child<QTabWidget>("mainTabView")->currentIndex() != 0);
    QCOMPARE(t.controller().arrClients().at(0)->company(), OptText("Acme"));
    // The tab's next row count saved it.
    clickTab(t, 0);
    QCOMPARE(readTexts(t.dataFile("clients.hvd"), "clients", {"company"}).at(0)["company"],
             OptText("Acme"));
}

void DataSafetyRoadTest::aRenamedProjectReachesTheSessionAddedByShortcut() {
    AppUnderTest t("rename-then-add-session");
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    clickCell(t.tableOf(Tab::Clients),
              cellAt(t.tableOf(Tab::Clients), 0, columns::clients(), "company"));
    QTest::mouseClick(t.child<QPushButton>("addProject"), Qt::LeftButton);
    QTableView* projects = t.tableOf(Tab::Projects);
    clickCell(projects, cellAt(projects, 0, columns::projects(), "projectName"));
    QVERIFY(startTyping(projects, cellAt(projects, 0, columns::projects(), "projectName"),
                        "Stock app"));
    QTest::keyClick(&t.window(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(t.child<QTabWidget>("mainTabView")->currentIndex(), 2);
    QCOMPARE(t.controller().arrProjects().at(0)->projectName(), OptText("Stock app"));
    QCOMPARE(t.controller().arrSessions().at(0)->projectName(), OptText("Stock app"));
}

// Quitting with a save that fails shows the alert before anything ends, naming the file; Retry
// after space comes back saves the edit.
void DataSafetyRoadTest::aFailedSaveAtQuitIsAskedAboutAndRetried() {
    AppUnderTest t("quit-with-a-failing-save");
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    const std::string folder = t.app->dataFolder();
    t.waitForSaves();  // the new row's save, before the folder goes
    blockFolder(folder);
    QTableView* clients = t.tableOf(Tab::Clients);
    QVERIFY(startTyping(clients, cellAt(clients, 0, columns::clients(), "company"), "Acme"));

    QStringList asked;
    auto* poll = new QTimer(&t.window());
    connect(poll, &QTimer::timeout, poll, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->objectName() != "alertPanel") continue;
            asked << box->text() + "\n" + box->informativeText();
            const bool firstTime = asked.size() == 1;
            if (firstTime) {  // space comes back
                std::filesystem::remove(folder);
                std::filesystem::create_directories(folder);
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == (firstTime ? "Retry" : "Quit Anyway")) button->click();
        }
    });
    poll->start(10);
    QTest::keyClick(&t.window(), Qt::Key_Q, Qt::ControlModifier);
    poll->stop();

    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].contains(QString::fromStdString(t.dataFile("clients.hvd"))));
    QVERIFY(!t.window().isVisible());
    QCOMPARE(readTexts(t.dataFile("clients.hvd"), "clients", {"company"}).at(0)["company"],
             OptText("Acme"));
}

// A log-out sends SIGTERM: the text in the open notes sheet reaches the session and the file.
void DataSafetyRoadTest::notesInTheOpenSheetSurviveATerminationSignal() {
    AppUnderTest t("notes-on-sigterm");
    QuitOnSignals quitOnSignals;
    connect(&quitOnSignals, &QuitOnSignals::quitRequested, t.app.get(), &DesktopApp::quit);
    QVERIFY(t.showAndActivate());
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    clickCell(t.tableOf(Tab::Clients),
              cellAt(t.tableOf(Tab::Clients), 0, columns::clients(), "company"));
    QTest::mouseClick(t.child<QPushButton>("addProject"), Qt::LeftButton);
    clickCell(t.tableOf(Tab::Projects),
              cellAt(t.tableOf(Tab::Projects), 0, columns::projects(), "projectName"));
    QTest::mouseClick(t.child<QPushButton>("addSession"), Qt::LeftButton);
    QTableView* sessions = t.tableOf(Tab::Sessions);
    clickCell(sessions, cellAt(sessions, 0, columns::sessions(), "textNotes"));
    QDialog* sheet = t.window().notesSheet();
    QTRY_VERIFY(sheet->isVisible());
    QTest::keyClicks(sheet->findChild<QPlainTextEdit*>("txtNotesEntry"), "Typed, never closed");

    std::raise(SIGTERM);
    QTRY_VERIFY(!t.window().isVisible());
    QCOMPARE(t.controller().arrSessions().at(0)->txtNotes(), OptText("Typed, never closed"));
    QCOMPARE(readTexts(t.dataFile("sessions.hvd"), "sessions", {"txtNotes"}).at(0)["txtNotes"],
             OptText("Typed, never closed"));
}

void DataSafetyRoadTest::theWindowShowsBeforeTheFilesAreRead() {
    QByteArray stored;
    {
        AppUnderTest first("first-run");
        QVERIFY(first.showAndActivate());
        // An empty table that takes input says how to fill it.
        QVERIFY(!paintsBlank(first.tableOf(Tab::Clients)->viewport()));
        QTest::mouseClick(first.child<QPushButton>("addClient"), Qt::LeftButton);
        QTableView* clients = first.tableOf(Tab::Clients);
        QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "company"), "Acme"));
        first.app->terminate();
        stored = bytesOf(first.dataFile("clients.hvd"));
    }
    QVERIFY(!stored.isEmpty());
    const auto withStoredClient = [&](const QString& folder) {
        QFile file(folder + "/clients.hvd");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    };

    AppUnderTest t("read-after-the-first-paint", withStoredClient);
    FirstPaintWatch watch(*t.app);
    QVERIFY(t.showWindow());
    QVERIFY(watch.seen);
    QVERIFY(!watch.loaded);
    QVERIFY(!watch.enabled);
    QVERIFY(t.window().isEnabled());
    QTableView* clients = t.tableOf(Tab::Clients);
    QCOMPARE(clients->model()->rowCount(), 1);
    QCOMPARE(clients->model()->data(cellAt(clients, 0, columns::clients(), "company")).toString(),
             QString("Acme"));

    // Quit before the files are read: the empty lists are not saved over them.
    AppUnderTest early("quit-before-the-read", withStoredClient);
    FirstPaintWatch earlyWatch(*early.app);
    early.app->show();
    // Not "no clients yet": there may well be some.
    QVERIFY(!early.window().isEnabled());
    QVERIFY(paintsBlank(early.tableOf(Tab::Clients)->viewport()));
    early.app->terminate();
    // The first paint comes after the quit, and what it would start runs.
    QTRY_VERIFY(earlyWatch.settled);
    QVERIFY(!early.app->controller().dataFilesLoaded());
    QCOMPARE(bytesOf(early.dataFile("clients.hvd")), stored);
    QVERIFY(!QFile::exists(QString::fromStdString(early.dataFile("projects.hvd"))));
}

QTEST_MAIN(DataSafetyRoadTest)
#include "data_safety_road_test.moc"
