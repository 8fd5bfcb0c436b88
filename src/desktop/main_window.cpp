/*
 * The main window. It builds the five record tables, the notes sheet, the invoice sheet and the
 * session status bar from the generated UI. Buttons, menu items and shortcuts reach appController
 * actions through send, which commits any open cell editor, runs the action, refreshes the status
 * and repaints the front table. Tables live in tables_, indexed by tabIndex. Find bars and header
 * clicks become RowQuery values set on the tables' adapters. The constructor's setup steps run in
 * order, because the later ones look tables up in tables_. Closing the window only asks for a quit
 * until closeForQuit is called.
 */
#include "desktop/main_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

#include "desktop/button_delegate.h"
#include "desktop/cell_editor_delegate.h"
#include "desktop/cell_format.h"
#include "desktop/client_picker_delegate.h"
#include "desktop/column_widths.h"
#include "desktop/edit_commands.h"
#include "desktop/empty_table_hint.h"
#include "desktop/find_bar.h"
#include "desktop/invoice_box.h"
#include "desktop/reports_window.h"
#include "desktop/session_status.h"
#include "desktop/table_columns.h"
#include "ui_invoice_sheet.h"
#include "ui_main_window.h"
#include "ui_notes_sheet.h"

// The compiled-in resources live in a static library: name them once so the linker keeps them.
static void initBillableResources() {
    Q_INIT_RESOURCE(billable);
}

namespace billable {

// notesSheet_ and invoiceSheet_ are made with this window as parent, so Qt deletes them with it.
// notesWindow_ and invoiceWindow_ wrap those dialogs, which is why the dialogs are initialised
// before them.
MainWindow::MainWindow(appController& controller, const Clock& clock, SettingsFile& settings,
                       QWidget* parent)
    : QMainWindow(parent),
      controller_(controller),
      clock_(clock),
      settings_(settings),
      ui_(std::make_unique<Ui::MainWindow>()),
      notesUi_(std::make_unique<Ui::NotesSheet>()),
      notesSheet_(new QDialog(this)),
      invoiceUi_(std::make_unique<Ui::InvoiceSheet>()),
      invoiceSheet_(new QDialog(this)),
      dataSource_(controller),
      mainWindow_(this),
      notesWindow_(notesSheet_),
      invoiceWindow_(invoiceSheet_) {
    // Resources are registered first, since the UI and the window icon load ":/" paths from them.
    initBillableResources();
    ui_->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/billable.png")));

    // The text wrappers are made after each setupUi call, because the editors they wrap exist only
    // once it has run.
    notesUi_->setupUi(notesSheet_);
    notesText_ = std::make_unique<QtTextView>(notesUi_->txtNotesEntry);
    invoiceUi_->setupUi(invoiceSheet_);
    servicesText_ = std::make_unique<QtTextView>(invoiceUi_->txtServices);
    materialsText_ = std::make_unique<QtTextView>(invoiceUi_->txtMaterials);
    issuedNote_ = std::make_unique<QtLabelField>(invoiceUi_->issuedNote);
    tabView_ = std::make_unique<QtTabView>(ui_->mainTabView, mainWindow_);

    // setUpTables fills tables_; setUpFindBars then dereferences every entry and looks tables up
    // by tab, so this order must hold.
    setUpTables();
    connectButtons();
    connectMenus();
    connectNotesSheet();
    connectInvoiceSheet();
    setUpInvoicesTable();
    setUpFindBars();
    connect(ui_->mainTabView, &QTabWidget::currentChanged, this, &MainWindow::tabChanged);

    SessionStatus::Hooks statusHooks;
    // The status bar reaches the controller only through these hooks. stop commits open cell edits
    // before stopping the session, so a value still being typed is not lost.
    statusHooks.running = [this]() -> const SessionList& { return controller_.runningSessions(); };
    statusHooks.stop = [this](const SessionPtr& session) {
        commitCellEditors();
        controller_.stopSession(session);
        refreshStatus();
    };
    // The status bar uses the same date format as the Sessions table, which refreshDateFormat
    // keeps current.
    statusHooks.dateFormat = [this] { return table(Tab::Sessions).adapter()->dateFormat(); };
    // Each timer tick repaints only the live cells of the rows on screen (see refreshLiveCells).
    statusHooks.tick = [this] { refreshLiveCells(); };
    status_ = new SessionStatus(statusBar(), std::move(statusHooks), clock, this);
    // Applied once here; changeEvent and tabChanged apply it again later.
    refreshDateFormat();
}

MainWindow::~MainWindow() {
    // The children outlive the members: a tab change announced, or an open cell editor committed,
    // while the widgets are taken apart must not reach the tables, which are already gone.
    controller_.editHistory().setOnChange({});
    ui_->mainTabView->disconnect(this);
    notesSheet_->disconnect(this);
    invoiceSheet_->disconnect(this);
    // With no model, the views can no longer ask the adapters, which are destroyed with tables_,
    // for cells.
    for (auto& table : tables_) table->view()->setModel(nullptr);
}

void MainWindow::commitEditsAndSheets() {
    commitCellEditors();
    // A visible sheet is ended through the controller, the same path its Close button takes, so
    // its text is kept.
    if (notesSheet_->isVisible()) controller_.endNotesWindow(Sender{this});
    if (invoiceSheet_->isVisible()) controller_.endInvoiceWindow(Sender{this});
}

InvoiceBox* MainWindow::invoiceBox() const {
    return invoiceUi_->invoiceBox;
}

// Commits the table's general editor and any client picker open in any column; a view without a
// model has zero columns to check.
void MainWindow::commitCellEditors() {
    for (auto& table : tables_) {
        QTableView* view = table->view();
        if (auto* editors = qobject_cast<CellEditorDelegate*>(view->itemDelegate()))
            editors->commitOpenEditor();
        const int columnCount = view->model() ? view->model()->columnCount() : 0;
        for (int column = 0; column < columnCount; ++column)
            if (auto* picker =
                    qobject_cast<ClientPickerDelegate*>(view->itemDelegateForColumn(column)))
                picker->commitOpenEditor();
    }
}

// Sets the flag before close(), so closeEvent lets this one close go through.
void MainWindow::closeForQuit() {
    closingForQuit_ = true;
    close();
}

// An ordinary close, such as the title bar's close box, is refused and turned into quitRequested;
// only after closeForQuit does the window really close.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (closingForQuit_) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    emit quitRequested();
}

// Every pointer here is to something this window owns, so the outlets are valid only while the
// window is.
MainWindowOutlets MainWindow::outlets() {
    MainWindowOutlets o;
    o.mainTabView = tabView_.get();
    o.clientsView = &table(Tab::Clients);
    o.tableView = &table(Tab::Projects);
    o.sessionsView = &table(Tab::Sessions);
    o.allSessionsView = &table(Tab::AllSessions);
    o.invoicesView = &table(Tab::Invoices);
    o.notesWindow = &notesWindow_;
    o.txtNotesEntry = notesText_.get();
    o.invoiceSheet = invoiceUi_->invoiceBox->outlets();
    o.invoiceSheet.invoiceWindow = &invoiceWindow_;
    // The sheet's editors hold the two texts; the box follows them as they change.
    o.invoiceSheet.txtServices = servicesText_.get();
    o.invoiceSheet.txtMaterials = materialsText_.get();
    o.invoiceSheet.txtIssuedNote = issuedNote_.get();
    return o;
}

void MainWindow::setUpTables() {
    // Each hint is shown in its table while the table has no rows.
    setUpTable(Tab::Clients, ui_->clientsView, columns::clients(),
               tr("No clients yet. Press Add Client (Ctrl+N), then type into the new row's "
                  "cells."));
    setUpTable(Tab::Projects, ui_->tableView, columns::projects(),
               tr("No projects yet. Select a client on the Clients tab, then press Add Project "
                  "(Ctrl+Shift+N)."));
    setUpTable(Tab::Sessions, ui_->sessionsView, columns::sessions(),
               tr("No sessions in this run. Select a project on the Projects tab and press Add "
                  "Session (Ctrl+T), or start a Quick Timer (Ctrl+Shift+T)."));
    setUpTable(Tab::AllSessions, ui_->allSessionsView, columns::allSessions(),
               tr("No stored sessions yet. Sessions you add are kept here."));
    setUpTable(Tab::Invoices, ui_->invoicesView, columns::invoices(),
               tr("No invoices yet. Select a project on the Projects tab, then press Add Invoice "
                  "(Ctrl+I)."));
    // A project's Client cell picks one of the clients.
    ui_->tableView->setItemDelegateForColumn(
        columns::indexOf(columns::projects(), "clientName"),
        new ClientPickerDelegate(
            [this] {
                QStringList labels;
                for (const std::string& label : controller_.clientChoices())
                    labels << QString::fromStdString(label);
                return labels;
            },
            ui_->tableView));
}

void MainWindow::setUpTable(Tab tab, QTableView* view, const ColumnList& columns,
                            const QString& emptyHint) {
    // The front check compares the selected tab with this table's own index, so the table can tell
    // whether it is on screen.
    auto table = std::make_unique<QtTableView>(view, columns, dataSource_);
    QtTabView* tabs = tabView_.get();
    table->setFrontCheck([tabs, tab] { return tabs->selectedIndex() == tabIndex(tab); });
    const Clock& clock = clock_;
    // The editors get a function that gives the clock's current time as a local date-time; the
    // clock is captured by reference and must outlive the view.
    auto* editors =
        new CellEditorDelegate([&clock] { return cellformat::toLocalDateTime(clock.now()); }, view);
    connect(editors, &CellEditorDelegate::editRefused, this, &MainWindow::cellEditRefused);
    view->setItemDelegate(editors);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->horizontalHeader()->setHighlightSections(false);
    new EmptyTableHint(view, emptyHint);
    // Rows are 12 pixels taller than a line of the view's font.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 12);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        view->horizontalHeader()->resizeSection(column, fittingColumnWidth(columns[i], *view));
        if (columns[i].stretches)
            view->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
        // Only button columns and clock-state columns get a ButtonDelegate; every other column
        // keeps the CellEditorDelegate.
        if (columns[i].kind != CellKind::Button && !columns[i].showsClockState) continue;
        auto* buttons = new ButtonDelegate(view);
        view->setItemDelegateForColumn(column, buttons);
        QtTableView* sender = table.get();
        // A button cell names its action; the controller says which action that is.
        connect(buttons, &ButtonDelegate::pressed, this, [this, sender](const QString& name) {
            // A name the controller does not recognise gives no action, and the press is ignored.
            if (const auto action = controller_.actionNamed(name.toStdString()))
                send(action, Sender{sender});
        });
    }
    // at() throws for an index outside tables_, rather than writing past its end.
    tables_.at(static_cast<std::size_t>(tabIndex(tab))) = std::move(table);
}

void MainWindow::send(appController::Action action, Sender sender) {
    commitCellEditors();
    (controller_.*action)(sender);
    refreshStatus();
    // An action may change a row without reloading its table (a clock press stamps a time): the
    // rows in view are painted anew, which asks for their cells again.
    const std::optional<Tab> front = tabAt(ui_->mainTabView->currentIndex());
    // Nothing is repainted when the current tab index maps to no Tab.
    if (front) table(*front).view()->viewport()->update();
}

void MainWindow::connectButtons() {
    using C = appController;
    // The same action may sit behind more than one button: addSession is on two of them.
    const std::pair<QPushButton*, appController::Action> buttons[] = {
        {ui_->addClient, &C::addClient},
        {ui_->deleteClient, &C::deleteClient},
        {ui_->addProject, &C::addProject},
        {ui_->deleteProject, &C::deleteProject},
        {ui_->addSession, &C::addSession},
        {ui_->viewSessions, &C::viewSessions},
        {ui_->sessionsAddSession, &C::addSession},
        {ui_->quickTimerStart, &C::quickTimerStart},
        {ui_->promptQTchange, &C::promptQTchange},
        {ui_->clearSessions, &C::clearSessions},
        {ui_->deleteSession, &C::deleteSession},
        {ui_->deleteStoredSession, &C::deleteStoredSession},
        {ui_->exportProjectSessions, &C::exportProjectSessions},
        {ui_->addInvoice, &C::addInvoice},
        {ui_->invoiceUnbilledTime, &C::invoiceUnbilledTime},
        {ui_->raiseInvoiceWindow, &C::raiseInvoiceWindow},
        {ui_->deleteInvoice, &C::deleteInvoice},
    };
    for (const auto& [button, action] : buttons)
        connect(button, &QPushButton::clicked, this, [this, action = action] { send(action); });
}

void MainWindow::connectMenus() {
    using C = appController;
    const std::pair<QAction*, appController::Action> actions[] = {
        {ui_->actionAddClient, &C::addClient},
        {ui_->actionDeleteClient, &C::deleteClient},
        {ui_->actionAddProject, &C::addProject},
        {ui_->actionDeleteProject, &C::deleteProject},
        {ui_->actionAddSession, &C::addSession},
        {ui_->actionSetClock, &C::startClockTimer},
        {ui_->actionStopRunningSession, &C::stopRunningSession},
        {ui_->actionSessionNotes, &C::raiseNotesWindow},
        {ui_->actionQuickTimer, &C::quickTimerStart},
        {ui_->actionAttachQuickTimer, &C::promptQTchange},
        {ui_->actionViewSessions, &C::viewSessions},
        {ui_->actionClearSessions, &C::clearSessions},
        {ui_->actionDeleteSession, &C::deleteSession},
        {ui_->actionDeleteStoredSession, &C::deleteStoredSession},
        {ui_->actionHelp, &C::appHelpLink},
        {ui_->actionHomePage, &C::openVelmoraSite},
        {ui_->actionOpenDataFolder, &C::openDataFolder},
        {ui_->actionExportSessions, &C::exportProjectSessions},
        {ui_->actionExportSessionsCSV, &C::exportProjectSessionsAsCSV},
        {ui_->actionAddInvoice, &C::addInvoice},
        {ui_->actionInvoiceUnbilledTime, &C::invoiceUnbilledTime},
        {ui_->actionOpenInvoice, &C::raiseInvoiceWindow},
        {ui_->actionDeleteInvoice, &C::deleteInvoice},
        {ui_->actionPreferences, &C::showPreferenceController},
    };
    for (const auto& [item, action] : actions)
        connect(item, &QAction::triggered, this, [this, action = action] { send(action); });

    const std::pair<QAction*, Tab> tabItems[] = {{ui_->actionShowClients, Tab::Clients},
                                                 {ui_->actionShowProjects, Tab::Projects},
                                                 {ui_->actionShowSessions, Tab::Sessions},
                                                 {ui_->actionShowAllSessions, Tab::AllSessions},
                                                 {ui_->actionShowInvoices, Tab::Invoices}};
    for (const auto& [item, tab] : tabItems)
        connect(item, &QAction::triggered, this, [this, tab = tab] {
            // An open edit is committed before the tab switch, so it lands in the table it was
            // typed into.
            commitCellEditors();
            tabView_->selectTabViewItem(tabIndex(tab));
        });

    const std::pair<QAction*, const char*> editItems[] = {{ui_->actionCut, "cut"},
                                                          {ui_->actionCopy, "copy"},
                                                          {ui_->actionPaste, "paste"},
                                                          {ui_->actionSelectAll, "selectAll"}};
    for (const auto& [item, command] : editItems)
        connect(item, &QAction::triggered, this,
                [command = command] { editcommands::sendToFocus(command); });

    // Redo answers to both Ctrl+Shift+Z and Ctrl+Y.
    ui_->actionRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(ui_->actionUndo, &QAction::triggered, this, [this] {
        // Undo first acts on typing in the focused editor; only when that reports nothing undone
        // does the controller's edit history undo. Redo works the same way.
        if (!editcommands::undoTypingInFocus(false)) send(&appController::undo);
    });
    connect(ui_->actionRedo, &QAction::triggered, this, [this] {
        if (!editcommands::undoTypingInFocus(true)) send(&appController::redo);
    });
    // Keeps the Undo and Redo items' text and enabled state in step with the history. The
    // destructor clears this callback, because it refers to the window.
    controller_.editHistory().setOnChange([this] { refreshUndoItems(); });
    refreshUndoItems();

    connect(ui_->actionReports, &QAction::triggered, this, &MainWindow::showReports);

    connect(ui_->actionDeleteSelected, &QAction::triggered, this, &MainWindow::deleteSelectedRows);
    connect(ui_->actionQuit, &QAction::triggered, this, &MainWindow::quitRequested);
    connect(ui_->actionImportSessions, &QAction::triggered, this, [this] {
        commitCellEditors();
        emit importRequested();
    });
    connect(ui_->actionAbout, &QAction::triggered, this, [this] {
        QMessageBox::about(this, tr("About Billable"),
                           tr("<b>Billable</b><p>Tracks the time you work for your clients and "
                              "bills it.</p><p>Press F1 for help.</p>"));
    });
}

void MainWindow::showReports() {
    commitCellEditors();
    // The reports window is made on first use as a child of this window and reused after that; it
    // is refreshed here only when it is already showing.
    if (!reports_) reports_ = new ReportsWindow(controller_, clock_, this);
    if (reports_->isVisible()) reports_->refresh();
    reports_->show();
    reports_->raise();
    reports_->activateWindow();
}

void MainWindow::refreshUndoItems() {
    // A name's own "&" is no shortcut letter.
    const auto item = [](const QString& bare, const QString& named, const std::string& name) {
        if (name.empty()) return bare;
        return named.arg(
            QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
    };
    ui_->actionUndo->setText(item(tr("&Undo"), tr("&Undo %1"), controller_.undoName()));
    ui_->actionRedo->setText(item(tr("&Redo"), tr("&Redo %1"), controller_.redoName()));
    ui_->actionUndo->setEnabled(controller_.canUndo());
    ui_->actionRedo->setEnabled(controller_.canRedo());
}

void MainWindow::deleteSelectedRows() {
    using C = appController;
    const std::pair<Tab, appController::Action> deleteByTab[] = {
        {Tab::Clients, &C::deleteClient},
        {Tab::Projects, &C::deleteProject},
        {Tab::Sessions, &C::deleteSession},
        {Tab::AllSessions, &C::deleteStoredSession},
        {Tab::Invoices, &C::deleteInvoice}};
    // Runs the delete action that matches the front tab; when no tab is in front, nothing is
    // deleted.
    const std::optional<Tab> front = tabAt(ui_->mainTabView->currentIndex());
    for (const auto& [tab, action] : deleteByTab) {
        if (front == tab) send(action);
    }
}

void MainWindow::connectNotesSheet() {
    connectSheetClose(notesSheet_, notesUi_->endNotesWindow, &appController::endNotesWindow);
    // Typed notes reach the disk while the sheet stays open (the idle save).
    connect(notesUi_->txtNotesEntry, &QPlainTextEdit::textChanged, this,
            [this] { controller_.textDidChange(Sender{this}); });
}

void MainWindow::connectSheetClose(QDialog* sheet, QPushButton* closeButton,
                                   appController::Action end) {
    // The Close button, a rejected dialog and Ctrl+Return all run the same end action; Ctrl+Return
    // clicks the button, so it takes the button's path.
    connect(closeButton, &QPushButton::clicked, this, [this, end] { send(end); });
    // Escape or the window's close box end the sheet the same way as its Close button, so what
    // was typed is kept.
    connect(sheet, &QDialog::rejected, this, [this, end] { send(end); });
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), sheet);
    connect(closeKey, &QShortcut::activated, closeButton, &QPushButton::click);
}

void MainWindow::connectInvoiceSheet() {
    InvoiceBox* box = invoiceUi_->invoiceBox;
    // The connection's context is the box, so it ends when the box is destroyed; the page follows
    // every keystroke.
    connect(invoiceUi_->txtServices, &QPlainTextEdit::textChanged, box,
            [this, box] { box->setServicesText(invoiceUi_->txtServices->toPlainText()); });
    connect(invoiceUi_->txtMaterials, &QPlainTextEdit::textChanged, box,
            [this, box] { box->setMaterialsText(invoiceUi_->txtMaterials->toPlainText()); });
    // A second connection on each editor tells the controller that text changed, which drives the
    // idle save.
    for (QPlainTextEdit* text : {invoiceUi_->txtServices, invoiceUi_->txtMaterials})
        connect(text, &QPlainTextEdit::textChanged, this,
                [this] { controller_.textDidChange(Sender{this}); });
    connect(invoiceUi_->print, &QPushButton::clicked, this,
            [this] { send(&appController::print); });
    connect(invoiceUi_->saveInvoiceAsPDF, &QPushButton::clicked, this,
            [this] { send(&appController::saveInvoiceAsPDF); });
    connect(invoiceUi_->reissueInvoice, &QPushButton::clicked, this,
            [this] { send(&appController::reissueInvoice); });
    connectSheetClose(invoiceSheet_, invoiceUi_->endInvoiceWindow,
                      &appController::endInvoiceWindow);
}

void MainWindow::setUpInvoicesTable() {
    QTableView* view = ui_->invoicesView;
    // Double-clicking no longer edits an invoice cell, because a double-click opens the invoice
    // window instead.
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(view, &QTableView::doubleClicked, this,
            [this] { send(&appController::raiseInvoiceWindow); });
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Return and Enter are widget shortcuts: they open the invoice only while the invoices
        // table has focus.
        auto* open = new QShortcut(QKeySequence(key), view, nullptr, nullptr, Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this,
                [this] { send(&appController::raiseInvoiceWindow); });
    }
}

void MainWindow::setUpFindBars() {
    const Clock& clock = clock_;
    const appController& controller = controller_;
    // The version changes whenever either the controller's mark count for the kind or the list's
    // size changes. The size is shifted 40 bits left to keep the two apart, so 3 marks and 2 rows
    // give 3 + 2·2^40. The list is captured by reference and must outlive the adapter.
    const auto version = [&controller](RecordClass kind, const auto& list) {
        return [&controller, kind, &list] {
            return controller.recordContext()->marks().count(kind) + (list.size() << 40);
        };
    };
    // Session rows are filtered and sorted by shownSessionRows against the clock's current time at
    // each query.
    const auto sessionRows = [&clock, version](const SessionList& list) {
        return TableAdapter::RowSource{[&clock, &list](const RowQuery& query) {
                                           return shownSessionRows(list, query, clock.now());
                                       },
                                       sortsSessionsBy, version(RecordClass::Session, list)};
    };
    addFindBar(Tab::Sessions, ui_->sessionsTab, table(Tab::Sessions),
               sessionRows(controller_.arrSessions()));
    addFindBar(Tab::AllSessions, ui_->allSessionsTab, table(Tab::AllSessions),
               sessionRows(controller_.selSessions()));
    const InvoiceList& invoices = controller_.arrInvoices();
    addFindBar(Tab::Invoices, ui_->invoicesTab, table(Tab::Invoices),
               {[&clock, &invoices](const RowQuery& query) {
                    return shownInvoiceRows(invoices, query, clock.now());
                },
                sortsInvoicesBy, version(RecordClass::Invoice, invoices)});
    // Sorting is set up on all five tables, including Clients and Projects, which have no find
    // bar.
    for (auto& t : tables_) setUpSorting(*t);

    // The stored sessions open newest first.
    RowQuery newestFirst;
    newestFirst.sortKey = "sessionDate";
    newestFirst.descending = true;
    table(Tab::AllSessions).setQuery(newestFirst);
    // The header's arrow is set to match the initial query: newest sessions first.
    ui_->allSessionsView->horizontalHeader()->setSortIndicator(
        columns::indexOf(columns::allSessions(), newestFirst.sortKey), Qt::DescendingOrder);

    connect(ui_->actionFind, &QAction::triggered, this, &MainWindow::findInFront);
}

void MainWindow::addFindBar(Tab tab, QWidget* page, QtTableView& table,
                            TableAdapter::RowSource rows) {
    table.adapter()->setRowSource(std::move(rows));
    auto* bar = new FindBar(page);
    // Each bar's object name carries its tab's index, for example findBar2.
    bar->setObjectName(QStringLiteral("findBar%1").arg(tabIndex(tab)));
    if (auto* layout = qobject_cast<QBoxLayout*>(page->layout())) layout->insertWidget(0, bar);
    findBars_.at(static_cast<std::size_t>(tabIndex(tab))) = bar;
    // Tab goes from the search field through the period to the table, as they stand on screen.
    QTableView* view = table.view();
    // The bar is placed in the tab chain just before the table, after whatever came before the
    // table.
    QWidget::setTabOrder(view->previousInFocusChain(), bar->searchField());
    QWidget::setTabOrder(bar->searchField(), bar->periodChoice());
    QWidget::setTabOrder(bar->periodChoice(), bar->fromDay());
    QWidget::setTabOrder(bar->fromDay(), bar->toDay());
    QWidget::setTabOrder(bar->toDay(), view);
    QtTableView* shown = &table;
    connect(bar, &FindBar::queryChanged, this, [this, bar, shown] {
        commitCellEditors();
        RowQuery query = bar->query();
        // The bar supplies the text and period; the sort already chosen on the table is carried
        // over.
        query.sortKey = shown->query().sortKey;
        query.descending = shown->query().descending;
        shown->setQuery(std::move(query));
    });
    const auto showCount = [bar, shown] {
        bar->showCount(shown->adapter()->cachedRowCount(), shown->adapter()->sourceRowCount());
    };
    shown->setOnQueryChanged([bar, shown, showCount] {
        const RowQuery& query = shown->query();
        // When the table's query has been cleared elsewhere but the bar still shows an active
        // filter, the bar is reset to match before the count is shown.
        if (query.text.empty() && query.period == Period::Any && bar->query().active())
            bar->showEverything();
        showCount();
    });
    // Row counts are shown again whenever the adapter re-lays out or resets its rows.
    connect(shown->adapter(), &QAbstractItemModel::layoutChanged, bar, showCount);
    connect(shown->adapter(), &QAbstractItemModel::modelReset, bar, showCount);
}

void MainWindow::setUpSorting(QtTableView& table) {
    QHeaderView* header = table.view()->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Column -1 shows no sort arrow at first.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    QtTableView* sorted = &table;
    const auto showIndicator = [header, sorted] {
        const RowQuery& query = sorted->query();
        const int column = columns::indexOf(sorted->adapter()->columnInfo(), query.sortKey);
        header->setSortIndicator(column,
                                 query.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    };
    connect(header, &QHeaderView::sectionClicked, this, [this, sorted, showIndicator](int section) {
        const ColumnList& columns = sorted->adapter()->columnInfo();
        if (section < 0 || section >= static_cast<int>(columns.size())) return;
        const ColumnInfo& column = columns[static_cast<std::size_t>(section)];
        // Plain button columns do not sort: the click only puts the arrow back where the query
        // says.
        if (column.kind == CellKind::Button && !column.showsClockState) {
            showIndicator();
            return;
        }
        commitCellEditors();
        RowQuery query = sorted->query();
        // Clicks cycle through three states: a new column sorts ascending, a second click on it
        // sorts descending, and a third click clears the sort.
        if (query.sortKey != column.identifier) {
            query.sortKey = column.identifier;
            query.descending = false;
        } else if (!query.descending) {
            query.descending = true;
        } else {
            query.sortKey.clear();
            query.descending = false;
        }
        sorted->setQuery(std::move(query));
        showIndicator();
    });
    // The arrow also follows sort changes that do not come from a header click.
    connect(table.adapter(), &QAbstractItemModel::layoutChanged, header, showIndicator);
}

void MainWindow::findInFront() {
    const std::optional<Tab> front = tabAt(ui_->mainTabView->currentIndex());
    FindBar* bar = front ? findBar(*front) : nullptr;
    // The Clients and Projects tabs have no find bar, so Find beeps there.
    if (!bar) {
        QApplication::beep();
        return;
    }
    bar->focusSearch();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The date format setting is read again each time the window becomes active, and applied to
    // every table.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) refreshDateFormat();
}

void MainWindow::tabChanged(int index) {
    // An editor still open on the tab that left writes into that tab's list, which the controller
    // still sees in front.
    commitCellEditors();
    tabView_->setFrontIndex(index);
    controller_.didSelectTabViewItem(*tabView_, index);
    refreshDateFormat();
    // The bounds check covers an index of -1, which QTabWidget sends when it has no current tab.
    if (index >= 0 && index < static_cast<int>(tables_.size()))
        tables_[static_cast<std::size_t>(index)]->becameFront();
    refreshStatus();
}

void MainWindow::refreshDateFormat() {
    const int setting = settings_.getDateFormatSetting();
    for (auto& table : tables_) table->adapter()->setDateFormat(setting);
}

void MainWindow::refreshStatus() {
    status_->refresh();
}

void MainWindow::refreshLiveCells() {
    // Called on every status tick; it does nothing unless a session runs and a sessions tab is in
    // front.
    if (controller_.runningSessions().empty()) return;
    const std::optional<Tab> front = tabAt(ui_->mainTabView->currentIndex());
    if (front != Tab::Sessions && front != Tab::AllSessions) return;
    // Only the rows on screen are asked for anything.
    QTableView* view = table(*front).view();
    const int first = view->rowAt(0);
    if (first < 0) return;
    // rowAt gives -1 when the rows end above the viewport's bottom; then the model's last row is
    // used, so with 5 rows the range is first to 4.
    int last = view->rowAt(view->viewport()->height() - 1);
    if (last < 0) last = view->model()->rowCount() - 1;
    table(*front).adapter()->refreshLiveCells(first, last);
}

}  // namespace billable
