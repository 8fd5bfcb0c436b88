#pragma once

#include <QMainWindow>
#include <array>
#include <memory>

#include "controller/app_controller.h"
#include "desktop/controller_data_source.h"
#include "desktop/qt_controls.h"
#include "desktop/qt_views.h"

class QDialog;
class QLabel;
class QPushButton;
class QTableView;

namespace Ui {
class MainWindow;
class NotesSheet;
class InvoiceSheet;
}  // namespace Ui

namespace billable {

class FindBar;
class InvoiceBox;
class ReportsWindow;
class SessionStatus;

// The main window: five tabs with their tables and buttons, the menus, the notes sheet and the
// status bar. It only forwards: every button, menu item and button cell sends a controller
// action, and every table asks the controller for its cells.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(appController& controller, const Clock& clock, SettingsFile& settings,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The views the controller works with; connect them after the controller is made.
    MainWindowOutlets outlets();

    QtTableView& table(Tab tab) { return *tables_.at(static_cast<std::size_t>(tabIndex(tab))); }
    // The search and period above a table (the session tables and the invoices); none for the
    // others.
    FindBar* findBar(Tab tab) const {
        return findBars_.at(static_cast<std::size_t>(tabIndex(tab)));
    }
    QDialog* notesSheet() const { return notesSheet_; }
    QDialog* invoiceSheet() const { return invoiceSheet_; }
    InvoiceBox* invoiceBox() const;
    // The status bar's list of running sessions.
    SessionStatus* sessionStatus() const { return status_; }
    Window& window() { return mainWindow_; }

    // A cell being edited keeps what was typed so far, and an open notes or invoice sheet ends,
    // writing its texts into the record (before the last save on quitting).
    void commitEditsAndSheets();
    // The cell editor open in any table stores what was typed and closes (before an action or a
    // tab change, which must find the edit in its record).
    void commitCellEditors();
    // Quitting: the window closes without asking to quit again.
    void closeForQuit();
    // Re-reads the date format the tables show dates in.
    void refreshDateFormat();
    // View > Reports: the reports window, made on first use, over the lists as they are now.
    void showReports();
    ReportsWindow* reportsWindow() const { return reports_; }
    // Shows the running sessions in the status bar now (it also refreshes every second).
    void refreshStatus();
    // The durations and clock states of the visible rows of the session table in front are shown
    // anew (every second while a session runs).
    void refreshLiveCells();

signals:
    // File > Quit: the application saves (will-terminate) and quits.
    void quitRequested();
    // File > Import Sessions… (any cell edit is in its record by then).
    void importRequested();
    // A typed cell text was refused as its editor closed: for an alert.
    void cellEditRefused(const QString& title, const QString& reason);

protected:
    // Closing the window quits the application the way File > Quit does.
    void closeEvent(QCloseEvent* event) override;
    // Coming back to the window (from the preferences, say), the tables take up the date format.
    void changeEvent(QEvent* event) override;

private:
    void setUpTables();
    void setUpTable(Tab tab, QTableView* view, const ColumnList& columns, const QString& emptyHint);
    void connectButtons();
    void connectMenus();
    void connectNotesSheet();
    void connectInvoiceSheet();
    // The Close button, Escape, the close box and Ctrl+Return all end `sheet` through `end`.
    void connectSheetClose(QDialog* sheet, QPushButton* closeButton, appController::Action end);
    // The invoices table opens the invoice on a double-click or Enter; typing or F2 edits a cell.
    void setUpInvoicesTable();
    // The find bars above the session and invoice tables, and Edit > Find.
    void setUpFindBars();
    void addFindBar(Tab tab, QWidget* page, QtTableView& table, TableAdapter::RowSource rows);
    // A click on a column header orders the table by it: up, down, then the list's own order.
    void setUpSorting(QtTableView& table);
    void findInFront();
    // Sends `action` to the controller, then refreshes the status bar.
    void send(appController::Action action, Sender sender);
    void send(appController::Action action) { send(action, Sender{this}); }
    void tabChanged(int index);
    void deleteSelectedRows();
    // The Edit menu's Undo and Redo name the changes they would take back and make again.
    void refreshUndoItems();

    appController& controller_;
    const Clock& clock_;
    ReportsWindow* reports_ = nullptr;
    SettingsFile& settings_;
    bool closingForQuit_ = false;
    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<Ui::NotesSheet> notesUi_;
    QDialog* notesSheet_ = nullptr;
    std::unique_ptr<Ui::InvoiceSheet> invoiceUi_;
    QDialog* invoiceSheet_ = nullptr;
    ControllerDataSource dataSource_;
    QtWindow mainWindow_;
    QtWindow notesWindow_;
    QtWindow invoiceWindow_;
    std::array<std::unique_ptr<QtTableView>, kTabCount> tables_;
    std::array<FindBar*, kTabCount> findBars_{};
    std::unique_ptr<QtTabView> tabView_;
    std::unique_ptr<QtTextView> notesText_;
    std::unique_ptr<QtTextView> servicesText_;
    std::unique_ptr<QtTextView> materialsText_;
    std::unique_ptr<QtLabelField> issuedNote_;
    SessionStatus* status_ = nullptr;
};

}  // namespace billable
