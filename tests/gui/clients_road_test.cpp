// A person's first use of the clients tab, through the real window: add a client, edit its
// cells, delete it after the confirmation, quit; the clients file on disk follows every step.
#include <QAccessible>
#include <QAction>
#include <QDesktopServices>
#include <QPushButton>
#include <QTabWidget>

#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// The keys asked of readTexts for each stored client: company and city are the cells the tests
// edit, and clientID shows that a new row is stored with an identifier.
const std::vector<const char*> kClientKeys{"company", "city", "clientID"};

// Keeps the addresses the application asks the desktop to open, instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Filled in call order, so the help test reads index 0 as the help pages and index 1 as the
    // home page.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler calls this by its name, "open", with the address as a const
    // QUrl&, so it must stay a slot with this signature.
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

// QtTest runs each private slot as a test; initTestCase runs once before the others and stops the
// whole run if it fails.
class ClientsRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void windowShowsFiveNamedTabsAndAccessibleControls();
    void addEditAndDeleteClient();
    void declinedDeletionKeepsTheClient();
    void quitSavesEditsNotYetSaved();
    void helpMenuOpensTheInstalledPages();
    void unreadableFileIsToldOnceTheWindowShows();
};

// Every tab, table and column header must carry both shown text and accessible text, so a new
// column with an empty header or no accessible role fails here.
void ClientsRoadTest::windowShowsFiveNamedTabsAndAccessibleControls() {
    AppUnderTest t("tabs");
    auto* tabs = t.child<QTabWidget>("mainTabView");
    QCOMPARE(tabs->count(), 5);
    const QStringList titles{"Clients", "Projects", "Sessions", "All Sessions", "Invoices"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(tabs->tabText(i), titles[i]);
        QVERIFY(!tabs->widget(i)->accessibleName().isEmpty());
        // tabAt(i) is dereferenced unchecked, so it must give a tab for every index from 0 to 4.
        QTableView* view = t.tableOf(*tabAt(i));
        QVERIFY(!view->accessibleName().isEmpty());
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            QVERIFY(!view->model()->headerData(c, Qt::Horizontal).toString().isEmpty());
            // The accessible header text is checked apart from the display text, because each
            // comes from its own role.
            QVERIFY(!view->model()
                         ->headerData(c, Qt::Horizontal, Qt::AccessibleTextRole)
                         .toString()
                         .isEmpty());
        }
    }
    QCOMPARE(t.tableOf(Tab::Projects)->objectName(), QString("tableView"));
    // The button's object name is the failure message, so a failing run names the button that
    // lacks text.
    for (QPushButton* button : t.window().findChildren<QPushButton*>()) {
        QVERIFY2(!button->text().isEmpty(), qPrintable(button->objectName()));
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
    }
    // What assistive technology reads: the tab names and the column headers.
    QAccessibleInterface* tabBar = QAccessible::queryAccessibleInterface(tabs->tabBar());
    QVERIFY(tabBar);
    // Names are collected and then looked up by membership, so the check holds whatever order the
    // tab bar gives its children.
    QStringList spoken;
    for (int i = 0; i < tabBar->childCount(); ++i)
        spoken << tabBar->child(i)->text(QAccessible::Name);
    for (const QString& title : titles) QVERIFY2(spoken.contains(title), qPrintable(title));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(t.tableOf(Tab::Clients));
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->columnDescription(0), QString("Company"));
    QCOMPARE(table->text(QAccessible::Name), QString("Clients table"));

    auto* quit = t.child<QAction>("actionQuit");
    QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QVERIFY(!t.window().windowIcon().isNull());
}

void ClientsRoadTest::addEditAndDeleteClient() {
    AppUnderTest t("road");
    QVERIFY(t.showWindow());
    QTableView* clients = t.tableOf(Tab::Clients);
    // Kept so that, after the deletion, the test can show the file still exists but holds no
    // records.
    const std::string file = t.dataFile("clients.hvd");

    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    QCOMPARE(clients->model()->rowCount(), 1);
    QCOMPARE(cellAt(clients, 0, columns::clients(), "company").data().toString(),
             QString("New Company"));
    // Showing the new row saved the file.
    t.waitForSaves();
    auto onDisk = readTexts(t.dataFile("clients.hvd"), "clients", kClientKeys);
    QCOMPARE(onDisk.size(), std::size_t{1});
    QCOMPARE(onDisk[0]["company"], OptText("New Company"));
    QVERIFY(onDisk[0]["clientID"].has_value());

    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "company"),
                         "Nordlys Design AS"));
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "city"), "Tromsø"));
    // The typed text reaches the controller's list at once, while the file still holds the earlier
    // text until the next save.
    QCOMPARE(t.controller().arrClients().at(0)->company(), OptText("Nordlys Design AS"));
    QCOMPARE(cellAt(clients, 0, columns::clients(), "city").data().toString(), QString("Tromsø"));

    // The next row-count question (the clients tab coming back) saves the edits.
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Projects));
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Clients));
    onDisk = readTexts(t.dataFile("clients.hvd"), "clients", kClientKeys);
    QCOMPARE(onDisk.at(0)["company"], OptText("Nordlys Design AS"));
    QCOMPARE(onDisk.at(0)["city"], OptText("Tromsø"));

    // A click on any cell of row 0, here email, selects the client that deleteClient removes.
    clickCell(clients, cellAt(clients, 0, columns::clients(), "email"));
    QString alertTitle;
    // The answer is armed before the click because the confirmation appears during the click;
    // alertTitle receives the alert's title.
    answerNextAlert("Delete", &alertTitle);
    QTest::mouseClick(t.child<QPushButton>("deleteClient"), Qt::LeftButton);
    // The title is compared with the English strings table entry, not a literal, so rewording the
    // string does not break the test.
    QCOMPARE(alertTitle, QString::fromStdString(StringsTable::english().text("delClient")));
    QCOMPARE(clients->model()->rowCount(), 0);
    QVERIFY(t.controller().arrClients().empty());
    // Deleting the last client leaves the file in place with zero records.
    QVERIFY(QFile::exists(QString::fromStdString(file)));
    QCOMPARE(readTexts(t.dataFile("clients.hvd"), "clients", kClientKeys).size(), std::size_t{0});
}

void ClientsRoadTest::declinedDeletionKeepsTheClient() {
    AppUnderTest t("declined");
    QVERIFY(t.showWindow());
    QTableView* clients = t.tableOf(Tab::Clients);
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    clickCell(clients, cellAt(clients, 0, columns::clients(), "company"));

    // Keep and Escape each decline, so both presses leave the one client.
    answerNextAlert("Keep");
    QTest::mouseClick(t.child<QPushButton>("deleteClient"), Qt::LeftButton);
    QCOMPARE(t.controller().arrClients().size(), std::size_t{1});
    answerNextAlert(QString());  // Escape: Cancel
    QTest::mouseClick(t.child<QPushButton>("deleteClient"), Qt::LeftButton);
    QCOMPARE(t.controller().arrClients().size(), std::size_t{1});
    // Both declined presses showed a confirmation, so two alerts are counted.
    QCOMPARE(t.app->alerts().alertCount(), 2);

    // Confirmed with nothing selected: a beep, nothing removed.
    clients->clearSelection();
    answerNextAlert("Delete");
    QTest::mouseClick(t.child<QPushButton>("deleteClient"), Qt::LeftButton);
    QCOMPARE(t.controller().arrClients().size(), std::size_t{1});
    // Beep counts start at zero, so exactly the press without a selection beeped.
    QCOMPARE(t.app->alerts().beepCount(), 1);
}

void ClientsRoadTest::quitSavesEditsNotYetSaved() {
    AppUnderTest t("quit");
    QVERIFY(t.showWindow());
    t.window().activateWindow();
    // The window must be active for the Ctrl+N key press to reach its shortcut.
    QVERIFY(QTest::qWaitForWindowActive(&t.window()));
    QTest::keyClick(&t.window(), Qt::Key_N, Qt::ControlModifier);  // Add Client
    QTableView* clients = t.tableOf(Tab::Clients);
    QCOMPARE(clients->model()->rowCount(), 1);
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "company"), "Acme"));
    // The typed "Acme" is not yet on disk, which is the unsaved edit the quit must keep.
    QCOMPARE(readTexts(t.dataFile("clients.hvd"), "clients", kClientKeys).at(0)["company"],
             OptText("New Company"));

    // Quit while a cell is still being typed into: what was typed is saved too.
    clients->setCurrentIndex(cellAt(clients, 0, columns::clients(), "city"));
    // F2 opens the cell's line editor, and the focus widget is then that editor.
    QTest::keyClick(clients, Qt::Key_F2);
    QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "Oslo");
    // Ctrl+Q goes to the open editor, so the quit shortcut works while a cell is being edited, and
    // the editor's text is not yet committed.
    QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier);
    const auto saved = readTexts(t.dataFile("clients.hvd"), "clients", kClientKeys);
    QCOMPARE(saved.at(0).at("company"), OptText("Acme"));
    QCOMPARE(saved.at(0).at("city"), OptText("Oslo"));
    // Quitting writes the other data files too, although nothing in them was edited.
    for (const char* name : {"projects.hvd", "sessions.hvd", "invoices.hvd"})
        QVERIFY2(QFile::exists(QString::fromStdString(t.dataFile(name))), name);
}

void ClientsRoadTest::helpMenuOpensTheInstalledPages() {
    AppUnderTest t("help");
    UrlRecorder recorder;
    // Routes file addresses given to QDesktopServices::openUrl to the recorder instead of the
    // desktop.
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    t.child<QAction>("actionHelp")->trigger();
    t.child<QAction>("actionHomePage")->trigger();
    // The handler is removed before any check, since a failing QCOMPARE returns at once and would
    // leave it set for later tests.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(recorder.opened.size(), 2);
    QVERIFY(
        recorder.opened[0].toLocalFile().endsWith("helpFiles/Virivevir_uded/help_frameset.htm"));
    QVERIFY(recorder.opened[1].toLocalFile().endsWith("help/index.html"));
    for (const QUrl& url : recorder.opened) QVERIFY(QFile::exists(url.toLocalFile()));
    QCOMPARE(t.child<QAction>("actionHelp")->shortcut(), QKeySequence(Qt::Key_F1));
}

void ClientsRoadTest::unreadableFileIsToldOnceTheWindowShows() {
    const QByteArray garbage("bplist00 this is not an archive");
    // The second argument fills the data folder before the application reads it; here clients.hvd
    // gets bytes that are not a readable clients file.
    AppUnderTest t("unreadable", [&](const QString& folder) {
        QFile file(folder + "/clients.hvd");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    });
    // An unreadable file leaves the list empty instead of stopping the start.
    QVERIFY(t.controller().arrClients().empty());
    QVERIFY(t.showWindow());
    QMessageBox* notice = nullptr;
    // The notice appears some time after the window shows, so the condition is retried until the
    // panel exists and is visible.
    QTRY_VERIFY((notice = t.window().findChild<QMessageBox*>("noticePanel")) &&
                notice->isVisible());
    QVERIFY(notice->informativeText().contains("clients.hvd"));
    // The notice names both the unreadable file and the copy put aside with the ".unreadable-"
    // suffix.
    QVERIFY(notice->informativeText().contains(".unreadable-"));
    QVERIFY(!notice->isModal());
    notice->button(QMessageBox::Ok)->click();
    // After Ok, the count is still one: the notice was shown once.
    QCOMPARE(t.app->notices().shownCount(), 1);
    // The copy aside holds the original bytes.
    const QStringList copies =
        QDir(QString::fromStdString(t.app->dataFolder())).entryList({"clients.hvd.unreadable-*"});
    // The wildcard must match exactly one copy set aside.
    QCOMPARE(copies.size(), 1);
    QFile copy(QString::fromStdString(t.app->dataFolder()) + "/" + copies[0]);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the copy is the file's content unchanged.
    QCOMPARE(copy.readAll(), garbage);
}

QTEST_MAIN(ClientsRoadTest)
#include "clients_road_test.moc"
