// The keyboard's road through the real window: each Add leaves its new row selected with the
// keyboard on it, the row a person edits is the row the actions use, Enter never deletes,
// alerts and notices show over the window in front, and a project's Client cell picks a client.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>

#include "gui/gui_test_support.h"

using namespace billable;
using namespace billable::guitest;

namespace {

// Presses `key` where the keyboard is in the alert: its focused button, as a person's Enter does.
void pressInAlert(QMessageBox* box, Qt::Key key) {
    QWidget* focused = box->focusWidget();
    QTest::keyClick(focused ? focused : box, key);
}

ClientPtr client(AppUnderTest& t, const char* company, const char* contact = "",
                 const char* city = "") {
    ClientPtr c = Client::create(t.controller().recordContext());
    c->setCompanyName(std::string(company));
    c->setContactName(std::string(contact));
    c->setCity(std::string(city));
    c->setClientID(std::string("ID-") + company + contact);
    return c;
}

QWidget* openEditorOf(QTableView* view) {
    QWidget* focused = QApplication::focusWidget();
    return focused && view->viewport()->isAncestorOf(focused) ? focused : nullptr;
}

}  // namespace

class KeyboardRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(privateHome().isValid()); }
    void eachAddLeavesTheNewRowSelectedWithTheKeyboardOnIt();
    void aRowEditedAfterTabbingIntoTheTableIsTheSelectedRow();
    void enterAndEscapeOnADeletionAlertDeleteNothing();
    void alertsAndNoticesShowOverTheWindowInFront();
    void projectClientCellPicksOneOfTheClients();
};

void KeyboardRoadTest::eachAddLeavesTheNewRowSelectedWithTheKeyboardOnIt() {
    AppUnderTest t("add");
    QVERIFY(t.showAndActivate());
    appController& c = t.controller();

    // Add Client: the Company cell of the new row opens for typing.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_N));
    QTableView* clients = t.tableOf(Tab::Clients);
    QCOMPARE(t.window().table(Tab::Clients).selectedRowIndexes(), IndexSet{0});
    QCOMPARE(clients->currentIndex(), cellAt(clients, 0, columns::clients(), "company"));
    QWidget* editor = openEditorOf(clients);
    QVERIFY(editor);
    QTest::keyClicks(editor, "Acme");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(c.arrClients().at(0)->company(), OptText("Acme"));

    // Add Project, for the client just typed (no click): its name opens for typing.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    QTableView* projects = t.tableOf(Tab::Projects);
    QCOMPARE(t.window().table(Tab::Projects).selectedRowIndexes(), IndexSet{0});
    QCOMPARE(projects->currentIndex(), cellAt(projects, 0, columns::projects(), "projectName"));
    QVERIFY((editor = openEditorOf(projects)));
    QTest::keyClicks(editor, "Website");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(c.arrProjects().at(0)->projectName(), OptText("Website"));
    QCOMPARE(c.arrProjects().at(0)->clientID(), c.arrClients().at(0)->clientID());

    // Add Session: the keyboard is on the new row's clock button; Space starts the clock.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_T));
    QTableView* sessions = t.tableOf(Tab::Sessions);
    QCOMPARE(t.window().table(Tab::Sessions).selectedRowIndexes(), IndexSet{0});
    QCOMPARE(sessions->currentIndex(), cellAt(sessions, 0, columns::sessions(), "startClock"));
    QCOMPARE(QApplication::focusWidget(), sessions);
    QTest::keyClick(sessions, Qt::Key_Space);
    QVERIFY(c.arrSessions().at(0)->startTime());

    // Add Invoice: the keyboard is on the rate, so typing a figure starts its editor.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_I));
    QTableView* invoices = t.tableOf(Tab::Invoices);
    QCOMPARE(t.window().table(Tab::Invoices).selectedRowIndexes(), IndexSet{0});
    QCOMPARE(invoices->currentIndex(), cellAt(invoices, 0, columns::invoices(), "invoiceRate"));
    QCOMPARE(QApplication::focusWidget(), invoices);
    QTest::keyClick(invoices, Qt::Key_6);
    QVERIFY((editor = openEditorOf(invoices)));
    QTest::keyClick(editor, Qt::Key_0);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(c.arrInvoices().at(0)->invoiceRate(), 60.0);
    QCOMPARE(t.app->alerts().alertCount(), 0);
}

void KeyboardRoadTest::aRowEditedAfterTabbingIntoTheTableIsTheSelectedRow() {
    AppUnderTest t("tabF2");
    t.controller().setClients({client(t, "Acme"), client(t, "Bolt")});
    QVERIFY(t.showAndActivate());
    QTableView* clients = t.tableOf(Tab::Clients);
    QVERIFY(!clients->selectionModel()->hasSelection());

    // Tab from the Add Client button until the keyboard is in the table, then F2 and type.
    t.child<QPushButton>("addClient")->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 20 && QApplication::focusWidget() != clients; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), clients);
    QCOMPARE(clients->currentIndex().row(), 0);
    QTest::keyClick(clients, Qt::Key_F2);
    QWidget* editor = openEditorOf(clients);
    QVERIFY(editor);
    QTest::keyClicks(editor, "Acme Widgets");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(t.controller().arrClients().at(0)->company(), OptText("Acme Widgets"));

    // The row edited is the row shown selected, and the one Add Project takes.
    QCOMPARE(t.window().table(Tab::Clients).selectedRowIndexes(), IndexSet{0});
    t.app->alerts().setNextAnswer(1);  // a "select a client" alert would answer without showing
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    QCOMPARE(t.app->alerts().alertCount(), 0);
    QCOMPARE(t.controller().arrProjects().size(), std::size_t{1});
    QCOMPARE(t.controller().arrProjects().at(0)->clientName(), OptText("Acme Widgets"));
    QCOMPARE(t.controller().arrProjects().at(0)->clientID(), OptText("ID-Acme"));
}

void KeyboardRoadTest::enterAndEscapeOnADeletionAlertDeleteNothing() {
    AppUnderTest t("delete");
    t.controller().setClients({client(t, "Acme"), client(t, "Bolt")});
    QVERIFY(t.showAndActivate());
    QTableView* clients = t.tableOf(Tab::Clients);
    clickCell(clients, cellAt(clients, 0, columns::clients(), "company"));

    struct Press {
        const char* how;
        Qt::Key key;
        bool byDeleteKey;  // the Del key of the table rather than the Delete button
    };
    for (const Press& press :
         {Press{"Enter", Qt::Key_Return, false}, Press{"Escape", Qt::Key_Escape, false},
          Press{"Enter after Del", Qt::Key_Enter, true}}) {
        QString defaultButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        onNextAlert([&](QMessageBox* box) {
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            icon = box->icon();
            pressInAlert(box, press.key);
        });
        if (press.byDeleteKey) {
            QVERIFY(pressShortcut(t, QKeyCombination(Qt::Key_Delete)));
        } else {
            QTest::mouseClick(t.child<QPushButton>("deleteClient"), Qt::LeftButton);
        }
        QTRY_VERIFY(!visibleBox("alertPanel"));
        QCOMPARE(defaultButton, QString("Keep"));
        QCOMPARE(icon, QMessageBox::Warning);
        QVERIFY2(t.controller().arrClients().size() == 2, press.how);
    }
    QCOMPARE(t.app->alerts().alertCount(), 3);

    // Only the Delete button, chosen on purpose, deletes.
    answerNextAlert("Delete");
    QTest::mouseClick(t.child<QPushButton>("deleteClient"), Qt::LeftButton);
    QCOMPARE(t.controller().arrClients().size(), std::size_t{1});
    QCOMPARE(t.controller().arrClients().at(0)->company(), OptText("Bolt"));
}

void KeyboardRoadTest::alertsAndNoticesShowOverTheWindowInFront() {
    AppUnderTest t("front");
    {
        appController& c = t.controller();
        ProjectPtr project = Project::create(c.recordContext());
        project->setProjectID(std::string("P1"));
        c.setProjects({project});
        InvoicePtr invoice = Invoice::create(c.recordContext());
        invoice->setInvoiceNumber(std::string("7"));
        invoice->setProjectID(std::string("P1"));
        c.setInvoices({invoice});
    }
    QVERIFY(t.showAndActivate());

    // The preferences window in front: "Preferences saved" tells, over it.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_Comma));
    QDialog* prefs = nullptr;
    QTRY_VERIFY((prefs = t.window().findChild<QDialog*>("Preferences")) && prefs->isVisible());
    // (The window counts as active to QTest while its parent is; wait until it really is.)
    prefs->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), prefs);
    QWidget* over = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onNextAlert([&](QMessageBox* box) {
        over = box->parentWidget();
        icon = box->icon();
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click()
                                     : box->buttons().at(0)->click();
    });
    QTest::mouseClick(prefs->findChild<QPushButton*>("prefsSaveButton"), Qt::LeftButton);
    QTRY_VERIFY(!visibleBox("alertPanel"));
    QCOMPARE(over, prefs);
    QCOMPARE(icon, QMessageBox::Information);

    // A notice that comes while it is in front shows over it too.
    prefs->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), prefs);
    t.app->notices().showNotice("A data file was changed by another program", "profiles.hvd");
    QMessageBox* notice = nullptr;
    QTRY_VERIFY((notice = visibleBox("noticePanel")));
    QCOMPARE(notice->parentWidget(), prefs);
    notice->button(QMessageBox::Ok)->click();
    QTest::mouseClick(prefs->findChild<QPushButton*>("prefsCloseButton"), Qt::LeftButton);
    QTRY_VERIFY(!prefs->isVisible());

    // The invoice sheet open: an alert from the sheet (a PDF that cannot be written) is over it.
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_5));
    QTableView* invoices = t.tableOf(Tab::Invoices);
    clickCell(invoices, cellAt(invoices, 0, columns::invoices(), "invoiceNumber"));
    t.app->alerts().setNextAnswer(1);  // the profile check, before the sheet opens
    QTest::keyClick(invoices, Qt::Key_Return);
    QDialog* sheet = t.window().invoiceSheet();
    QTRY_VERIFY(sheet->isVisible());
    t.app->panels().setNextPath((t.root + "/no such folder/Invoice 7.pdf").toStdString());
    QString title;
    onNextAlert([&](QMessageBox* box) {
        over = box->parentWidget();
        title = box->text();
        box->buttons().at(0)->click();
    });
    QTest::mouseClick(sheet->findChild<QPushButton*>("saveInvoiceAsPDF"), Qt::LeftButton);
    QTRY_VERIFY(!visibleBox("alertPanel"));
    QCOMPARE(title, QString::fromStdString(StringsTable::english().text("pdfFailed")));
    QCOMPARE(over, sheet);
    QTest::mouseClick(sheet->findChild<QPushButton*>("endInvoiceWindow"), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
}

void KeyboardRoadTest::projectClientCellPicksOneOfTheClients() {
    AppUnderTest t("picker");
    appController& c = t.controller();
    c.setClients({client(t, "Acme", "Ana Berg", "Galway"), client(t, "Bolt"),
                  client(t, "Acme", "Cian", "Cork")});
    ProjectPtr project = Project::create(c.recordContext());
    project->setProjectID(std::string("P1"));
    project->setClientName(std::string("Bolt"));
    project->setClientID(std::string("ID-Bolt"));
    c.setProjects({project});
    QVERIFY(t.showAndActivate());
    QVERIFY(pressShortcut(t, Qt::CTRL | Qt::Key_2));
    QTableView* projects = t.tableOf(Tab::Projects);
    const QModelIndex cell = cellAt(projects, 0, columns::projects(), "clientName");
    clickCell(projects, cell);

    // F2 opens a list of the clients, each under a label of its own.
    const auto openPicker = [&]() -> QComboBox* {
        projects->setCurrentIndex(cell);
        QTest::keyClick(projects, Qt::Key_F2);
        return projects->viewport()->findChild<QComboBox*>("clientPicker");
    };
    QComboBox* picker = openPicker();
    QVERIFY(picker && picker->isVisible() && picker->hasFocus());
    QCOMPARE(picker->accessibleName(), QString("Client"));
    QStringList labels;
    for (int i = 0; i < picker->count(); ++i) labels << picker->itemText(i);
    QCOMPARE(labels, QStringList({"Acme (Ana Berg, Galway)", "Bolt", "Acme (Cian, Cork)"}));

    // Typing narrows the list; the pick links the project to that very client.
    QTest::keyClicks(picker->lineEdit(), "cork");
    QCompleter* completer = picker->completer();
    QTRY_VERIFY(completer->popup()->isVisible());
    QCOMPARE(completer->completionCount(), 1);
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QCOMPARE(picker->currentText(), QString("Acme (Cian, Cork)"));
    QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(project->clientID(), OptText("ID-AcmeCian"));
    QCOMPARE(project->clientName(), OptText("Acme"));
    QCOMPARE(cell.data().toString(), QString("Acme"));

    // A name no client has is refused with a notice; the project keeps its client.
    QTRY_VERIFY(!projects->viewport()->findChild<QComboBox*>("clientPicker"));
    picker = openPicker();
    QVERIFY(picker);
    picker->lineEdit()->selectAll();
    QTest::keyClicks(picker->lineEdit(), "Nobody Ltd");
    if (picker->completer()->popup()->isVisible()) picker->completer()->popup()->hide();
    QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
    QMessageBox* notice = nullptr;
    QTRY_VERIFY((notice = visibleBox("noticePanel")));
    QVERIFY(notice->informativeText().contains("Nobody Ltd"));
    notice->button(QMessageBox::Ok)->click();
    QCOMPARE(project->clientID(), OptText("ID-AcmeCian"));
    QCOMPARE(cell.data().toString(), QString("Acme"));
}

QTEST_MAIN(KeyboardRoadTest)
#include "keyboard_road_test.moc"
