#pragma once

// Helpers for the GUI tests: a private home folder per run, the application over its own folders
// with a manual clock, and the gestures of a person (clicking rows and button cells, typing into
// a cell's editor, answering an alert).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_app.h"
#include "desktop/table_adapter.h"
#include "desktop/table_columns.h"
#include "format/keyed_archive.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "support/manual_clock.h"

namespace billable::guitest {

// HOME and the XDG folders point into a temporary folder for the whole run, so nothing here can
// reach a real user's settings or data.
inline QTemporaryDir& privateHome() {
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/billable-gui-XXXXXX"));
    static const bool set = [] {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        return true;
    }();
    (void)set;
    return home;
}

// One application over fresh folders, with a clock that moves only when told.
struct AppUnderTest {
    // `prepare` may put files into the data folder before the application starts.
    explicit AppUnderTest(const QString& name,
                          const std::function<void(const QString& dataFolder)>& prepare = {})
        : root(privateHome().path() + "/" + name),
          clock(dateFromLocalParts({2026, 12, 11, 9, 0, 0})) {
        QDir(root).removeRecursively();
        const QString dataFolder = root + "/data/Deziriri_RIR";
        if (prepare) {
            QDir().mkpath(dataFolder);
            prepare(dataFolder);
        }
        DesktopAppOptions options;
        options.dataFolder = dataFolder.toStdString();
        options.settingsPath = (root + "/config/Deziriri_RIR/hvSettings.plist").toStdString();
        options.clock = &clock;
        options.log = &log;
        app = std::make_unique<DesktopApp>(options);
    }

    // Shows the window and waits until it has painted and its front table has its rows.
    bool showWindow() {
        app->show();
        return QTest::qWaitForWindowExposed(&window()) &&
               QTest::qWaitFor([this] { return app->shown(); });
    }
    // The same, and gives the window the keyboard.
    bool showAndActivate() {
        if (!showWindow()) return false;
        window().activateWindow();
        return QTest::qWaitForWindowActive(&window());
    }

    // A data file's path, once every save begun so far has reached the disk (saves run on a
    // thread of their own).
    std::string dataFile(const char* name) {
        waitForSaves();
        return app->dataFolder() + "/" + name;
    }
    // Returns once every save begun so far has reached the disk.
    void waitForSaves() { app->controller().waitForSaves(); }
    MainWindow& window() { return app->window(); }
    // The controller with its data files loaded: a test that sets up records before showing the
    // window loads first, so the load at the first paint does not replace them.
    appController& controller() {
        app->loadDataFiles();
        return app->controller();
    }

    template <class T>
    T* child(const char* name) {
        T* found = window().findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("no widget named %s", name);
        return found;
    }
    QTableView* tableOf(Tab tab) { return window().table(tab).view(); }

    QString root;
    ManualClock clock;
    MemoryLog log;
    std::unique_ptr<DesktopApp> app;
};

// Clicks the tab at `index` in the main window's tab bar.
inline void clickTab(AppUnderTest& t, int index) {
    QTabBar* bar = t.child<QTabWidget>("mainTabView")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

inline QModelIndex cellAt(QTableView* view, int row, const ColumnList& columns, const char* key) {
    return view->model()->index(row, columns::indexOf(columns, key));
}

// Clicks the cell; a cell holding a push button is clicked on its button, which starts at the
// cell's left edge (the clock's state is painted beside the clock button).
inline void clickCell(QTableView* view, const QModelIndex& index) {
    view->scrollTo(index);
    const QRect cell = view->visualRect(index);
    const bool button = !index.data(TableAdapter::ButtonActionRole).toString().isEmpty();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      button ? QPoint(cell.left() + 12, cell.center().y()) : cell.center());
}

// Opens the cell's editor with F2 and types `text` over what it holds, without Enter; the editor
// stays open. Null when no editor opened.
inline QLineEdit* startTyping(QTableView* view, const QModelIndex& index, const QString& text) {
    view->setFocus();
    view->setCurrentIndex(index);
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    if (!editor) return nullptr;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    return editor;
}

// The same, then Enter. False when no editor opened or it did not close.
inline bool typeIntoCell(QTableView* view, const QModelIndex& index, const QString& text) {
    QLineEdit* editor = startTyping(view, index, text);
    if (!editor) return false;
    // The delegate commits the text once the key press is handled, through the event loop.
    const QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !open || !open->isVisible(); });
}

// Clicks the button titled `buttonText` (or presses Escape when it is empty) on the next alert
// panel once it shows, and keeps the alert's title in `title`.
inline void answerNextAlert(const QString& buttonText, QString* title = nullptr) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        if (++*waited > 500) poll->deleteLater();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->objectName() != "alertPanel") continue;
            poll->stop();
            poll->deleteLater();
            if (title) *title = box->text();
            if (buttonText.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == buttonText) button->click();
            return;
        }
    });
    poll->start(10);
}

// The records of one data file as the archive holds them: for each record, its texts by key.
inline std::vector<std::map<std::string, OptText>> readTexts(const std::string& path,
                                                             const char* rootKey,
                                                             std::vector<const char*> keys) {
    QFile file(QString::fromStdString(path));
    std::vector<std::map<std::string, OptText>> records;
    if (!file.open(QIODevice::ReadOnly)) return records;
    const QByteArray bytes = file.readAll();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    KeyedUnarchiver coder(view);
    const auto count = coder.openRootList(rootKey);
    for (std::size_t i = 0; count && i < *count; ++i) {
        coder.beginRecord(i);
        std::map<std::string, OptText> record;
        for (const char* key : keys) record[key] = coder.decodeString(key);
        records.push_back(record);
    }
    return records;
}

inline std::vector<OptDate> readDates(const std::string& path, const char* rootKey,
                                      const char* key) {
    QFile file(QString::fromStdString(path));
    std::vector<OptDate> dates;
    if (!file.open(QIODevice::ReadOnly)) return dates;
    const QByteArray bytes = file.readAll();
    KeyedUnarchiver coder(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const auto count = coder.openRootList(rootKey);
    for (std::size_t i = 0; count && i < *count; ++i) {
        coder.beginRecord(i);
        dates.push_back(coder.decodeDate(key));
    }
    return dates;
}

// The message box named `objectName` ("alertPanel", "noticePanel") showing now, or null.
inline QMessageBox* visibleBox(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->objectName() == objectName) return box;
    }
    return nullptr;
}

// Runs `act` on the next alert panel as soon as it shows.
inline void onNextAlert(std::function<void(QMessageBox*)> act) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QMessageBox* box = visibleBox(QStringLiteral("alertPanel"))) {
            poll->stop();
            poll->deleteLater();
            act(box);
        }
    });
    poll->start(5);
}

// Presses a shortcut of the main window, as a person does once the window is active again (an
// alert that just closed may have taken the activation with it).
inline bool pressShortcut(AppUnderTest& t, QKeyCombination keys) {
    t.window().activateWindow();
    if (!QTest::qWaitForWindowActive(&t.window())) return false;
    QTest::keyClick(&t.window(), keys.key(), keys.keyboardModifiers());
    return true;
}

// A client named `company` with one project named `project`, made with the buttons and typed
// into the tables; the project's row is selected on the projects tab.
inline void addClientAndProject(AppUnderTest& t, const QString& company, const QString& project) {
    QTableView* clients = t.tableOf(Tab::Clients);
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Clients));
    QTest::mouseClick(t.child<QAbstractButton>("addClient"), Qt::LeftButton);
    const int row = clients->model()->rowCount() - 1;
    QVERIFY(typeIntoCell(clients, cellAt(clients, row, columns::clients(), "company"), company));
    clickCell(clients, cellAt(clients, row, columns::clients(), "company"));
    QTest::mouseClick(t.child<QAbstractButton>("addProject"), Qt::LeftButton);
    QCOMPARE(t.child<QTabWidget>("mainTabView")->currentIndex(), tabIndex(Tab::Projects));
    QTableView* projects = t.tableOf(Tab::Projects);
    const int projectRow = projects->model()->rowCount() - 1;
    QCOMPARE(cellAt(projects, projectRow, columns::projects(), "clientName").data().toString(),
             company);
    QVERIFY(typeIntoCell(projects, cellAt(projects, projectRow, columns::projects(), "projectName"),
                         project));
    clickCell(projects, cellAt(projects, projectRow, columns::projects(), "projectName"));
}

// A moment of December 2026, the month the test clock starts in, in local time.
inline Date localMoment(int day, int hour, int minute, int second = 0) {
    return dateFromLocalParts({2026, 12, day, hour, minute, second});
}

// The whole file's bytes; empty when it cannot be read.
inline QByteArray bytesOf(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of a PDF file as pdftotext (poppler-utils) reads it; empty when it cannot.
inline QString pdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

}  // namespace billable::guitest
