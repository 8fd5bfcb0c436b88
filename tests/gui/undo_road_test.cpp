// Undo through the real window: a client with two projects deleted and taken back with Ctrl+Z,
// the files on disk as they were; Ctrl+Z in an open cell editor takes back the typing there first.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

class UndoRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void deletedClientComesBackWithCtrlZ();
    void ctrlZInACellEditorUndoesTheTypingFirst();
};

namespace {

// Switching to another tab and back asks the controller for its rows, which saves.
void saveByTabSwitch(AppUnderTest& t) {
    auto* tabs = t.child<QTabWidget>("mainTabView");
    const int front = tabs->currentIndex();
    tabs->setCurrentIndex(front == tabIndex(Tab::Invoices) ? 0 : tabIndex(Tab::Invoices));
    tabs->setCurrentIndex(front);
}

}  // namespace

void UndoRoadTest::deletedClientComesBackWithCtrlZ() {
    AppUnderTest t("delete-client");
    QVERIFY(t.showAndActivate());
    addClientAndProject(t, "Acme", "Site");
    addClientAndProject(t, "Bolt", "Yard");
    // Acme's second project.
    QTableView* clients = t.tableOf(Tab::Clients);
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Clients));
    clickCell(clients, cellAt(clients, 0, columns::clients(), "company"));
    QTest::mouseClick(t.child<QPushButton>("addProject"), Qt::LeftButton);
    QTableView* projects = t.tableOf(Tab::Projects);
    QVERIFY(
        typeIntoCell(projects, cellAt(projects, 2, columns::projects(), "projectName"), "Shop"));
    QCOMPARE(t.controller().arrProjects().at(2)->clientName(), OptText("Acme"));
    t.child<QTabWidget>("mainTabView")->setCurrentIndex(tabIndex(Tab::Clients));
    saveByTabSwitch(t);
    const QByteArray clientsBefore = bytesOf(t.dataFile("clients.hvd"));
    const QByteArray projectsBefore = bytesOf(t.dataFile("projects.hvd"));
    QVERIFY(!clientsBefore.isEmpty());

    clickCell(clients, cellAt(clients, 0, columns::clients(), "company"));
    answerNextAlert("Delete");
    QTest::mouseClick(t.child<QPushButton>("deleteClient"), Qt::LeftButton);
    QCOMPARE(clients->model()->rowCount(), 1);
    QCOMPARE(cellAt(clients, 0, columns::clients(), "company").data().toString(), QString("Bolt"));
    saveByTabSwitch(t);
    QVERIFY(bytesOf(t.dataFile("clients.hvd")) != clientsBefore);

    auto* undo = t.child<QAction>("actionUndo");
    auto* redo = t.child<QAction>("actionRedo");
    QCOMPARE(undo->text(), QString("&Undo Delete Client “Acme”"));
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_Z)));
    QCOMPARE(clients->model()->rowCount(), 2);
    QCOMPARE(cellAt(clients, 0, columns::clients(), "company").data().toString(), QString("Acme"));
    QVERIFY(clients->selectionModel()->isRowSelected(0, {}));
    QCOMPARE(redo->text(), QString("&Redo Delete Client “Acme”"));
    // The idle save writes it without any other step by the person.
    QTRY_COMPARE_WITH_TIMEOUT(bytesOf(t.dataFile("clients.hvd")), clientsBefore, 5000);
    QCOMPARE(bytesOf(t.dataFile("projects.hvd")), projectsBefore);

    // Redo with either shortcut, then undo again: the files follow each time.
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)));
    QCOMPARE(clients->model()->rowCount(), 1);
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_Z)));
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_Y)));
    QCOMPARE(clients->model()->rowCount(), 1);
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_Z)));
    QCOMPARE(clients->model()->rowCount(), 2);

    // Quitting writes what the window shows.
    QTest::keyClick(&t.window(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(bytesOf(t.dataFile("clients.hvd")), clientsBefore);
    QCOMPARE(bytesOf(t.dataFile("projects.hvd")), projectsBefore);
}

void UndoRoadTest::ctrlZInACellEditorUndoesTheTypingFirst() {
    AppUnderTest t("editor-typing");
    QVERIFY(t.showAndActivate());
    QTableView* clients = t.tableOf(Tab::Clients);
    QTest::mouseClick(t.child<QPushButton>("addClient"), Qt::LeftButton);
    QVERIFY(typeIntoCell(clients, cellAt(clients, 0, columns::clients(), "company"), "Acme"));
    const std::size_t steps = t.controller().editHistory().undoCount();
    QCOMPARE(t.child<QAction>("actionUndo")->text(), QString("&Undo Typing in Company"));

    QLineEdit* editor =
        startTyping(clients, cellAt(clients, 0, columns::clients(), "company"), "Acme Ltd");
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // The editor took back its own typing; the history and the record are untouched.
    QCOMPARE(editor->text(), QString("Acme"));
    QCOMPARE(t.controller().editHistory().undoCount(), steps);
    QCOMPARE(t.controller().arrClients().at(0)->company(), OptText("Acme"));

    // With the editor closed, Ctrl+Z takes back the typed name.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(pressShortcut(t, QKeyCombination(Qt::ControlModifier, Qt::Key_Z)));
    QCOMPARE(t.controller().arrClients().at(0)->company(), OptText("New Company"));
}

QTEST_MAIN(UndoRoadTest)
#include "undo_road_test.moc"
