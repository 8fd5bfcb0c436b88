#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/billing.h"
#include "controller/controller_services.h"
#include "controller/edit_history.h"
#include "controller/edit_steps.h"
#include "controller/invoice_sheet_fields.h"
#include "controller/reports.h"
#include "controller/session_import.h"
#include "controller/tab.h"
#include "controller/time_report.h"
#include "model/client.h"
#include "model/invoice.h"
#include "model/profile.h"
#include "model/project.h"
#include "model/record_context.h"
#include "model/record_list.h"
#include "model/session.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/strings_table.h"
#include "storage/data_files.h"
#include "storage/data_store.h"

namespace billable {

// The controller behind the main window: it owns every record list, answers the tables as their
// data source and carries out the window's actions.
class appController {
public:
    // Observes the save and terminate notifications. The lists stay empty, and nothing is saved,
    // until loadDataFiles().
    explicit appController(ControllerServices services);
    // Logs "dealloc called" and stops observing.
    ~appController();
    appController(const appController&) = delete;
    appController& operator=(const appController&) = delete;

    // Loads the four data files and computes the project totals, once. No table is reloaded
    // meanwhile: a half-loaded set of lists is never shown, and so never saved.
    void loadDataFiles();
    // Whether loadDataFiles() has run; before it, every save is refused, since it would write
    // empty lists over the user's files.
    bool dataFilesLoaded() const { return dataFilesLoaded_; }

    void setOutlets(const MainWindowOutlets& outlets);
    const MainWindowOutlets& outlets() const { return outlets_; }

    const ClientList& arrClients() const { return arrClients_; }
    const ProjectList& arrProjects() const { return arrProjects_; }
    const SessionList& arrSessions() const { return arrSessions_; }
    const SessionList& storedSessions() const { return storedSessions_; }
    const SessionList& selSessions() const { return selSessions_; }
    const InvoiceList& arrInvoices() const { return arrInvoices_; }
    // The record context every record made or loaded by this controller carries.
    const RecordContextPtr& recordContext() const { return context_; }

    // ---- core
    int getSelTabIndex() const;
    int numberOfRowsInTableView(TableView& table);
    Value objectValueForTableColumn(TableView& table, const TableColumn& column, int row);
    void setObjectValueForTableColumn(TableView& table, const Value& value,
                                      const TableColumn& column, int row);
    void didSelectTabViewItem(TabView& tabView, int index);
    std::string createRandomID();
    void addClient(Sender = {});
    void deleteClient(Sender = {});
    void openVelmoraSite(Sender = {});
    void appHelpLink(Sender = {});
    // Shows the data folder (with its backups) in the desktop's file manager.
    void openDataFolder(Sender = {});
    void willTerminate(const Notification& notification);
    // After the will-terminate save: when it failed, asks the user (naming each file and the
    // reason) whether to try again. True for Retry; false when the application may end.
    bool retryFailedSaveBeforeQuitting();
    // Shows, once, the notices of data files that could not be read at start-up.
    void windowDidShow();

    // ---- actions by name (app_controller_actions.cpp)
    // What a control or a button cell sends: one of the actions below.
    using Action = void (appController::*)(Sender);
    // The action a button cell names ("startClockTimer:", "addClient:", ...); null, logged, for a
    // name that is no action of the controller.
    Action actionNamed(std::string_view name);
    // The name a button cell carries for `action`.
    static std::string_view nameOf(Action action);
    // Sends the action `action` names; a name that is no action is logged and ignored.
    void sendAction(const std::string& action, Sender sender = {});

    // ---- data files
    void saveData(const Notification& notification);
    // Writes one kind's file; false when the write failed (the failure is reported once per run
    // of failures). With writes on a thread of their own, the file is handed over and the outcome
    // told when it comes: true.
    bool saveDataToDisk(int kind);
    void loadDataFromDisk(int kind);
    // The kind's file, after making sure the data folder exists; nothing outside 0 to 4.
    std::optional<std::string> pathForDataFile(int kind);
    void setClients(ClientList list);
    void setProjects(ProjectList list);
    void setSessions(SessionList list);
    void setStoredSessions(SessionList list);
    void setInvoices(InvoiceList list);

    // ---- projects
    std::string createProjectID();
    void addProject(Sender = {});
    void deleteProject(Sender = {});
    // What a project's Client cell offers: every client under a label of its own (see
    // client_choices.h). Setting that cell to a label, or to a name only one client has, links
    // the project to that client (its clientName and clientID); any other text is refused with a
    // notice, and the project keeps its client.
    std::vector<std::string> clientChoices() const;

    // ---- session lists and totals (the totals worked out by Reports)
    void computeTotalTime();
    void viewSelectedSessions();
    void viewSessions(Sender = {});
    void deleteSession(Sender = {});
    void deleteStoredSession(Sender = {});
    void clearSessions(Sender = {});

    // ---- session clock
    void addSession(Sender = {});
    void newSessionButtons(const void* object, int flag);
    void startClockTimer(Sender = {});

    // ---- quick timer
    void quickTimerStart(Sender = {});
    void promptQTchange(Sender = {});

    // ---- notes sheet
    void raiseNotesWindow(Sender = {});
    void endNotesWindow(Sender = {});
    void sheetDidEnd(Window& sheet, int returnCode, void* contextInfo);

    // ---- export (carried out by Reports)
    // Writes the selected project's stored sessions, as a property list of comma-separated lines,
    // to a file chosen in a save panel.
    void exportProjectSessions(Sender = {});
    // Does nothing.
    void exportSelectedSessions(Sender = {});
    // The same sessions as a CSV file for spreadsheets; the panel suggests "<project name>.csv"
    // in the user's documents folder.
    void exportProjectSessionsAsCSV(Sender = {});

    // ---- reports (app_controller_export.cpp)
    // The hours of a period over the stored sessions, grouped (see time_report.h).
    TimeReport timeReport(const ReportRequest& request) const;
    // The unbilled time by client, and the invoices dated in the request's days by where they
    // stand.
    BillingReport billingReport(const ReportRequest& request) const;

    // ---- running sessions (app_controller_running_sessions.cpp)
    // Every stored session that is started and not stopped, the latest started first. Kept up to
    // date as the data changes (load, add, clock press, deletion, cell edit), never by walking
    // every session on a timer.
    const SessionList& runningSessions() const { return runningSessions_; }
    // Ends the session now, in whole seconds, and saves, as a clock press does.
    void stopSession(const SessionPtr& session);
    // Stops the running session listed first (the latest started); a beep when none runs.
    void stopRunningSession(Sender = {});
    // The running sessions a quit asks about: those of this run and those started today.
    SessionList runningSessionsToAskAboutOnQuit() const;
    // A person's quit with such a session running asks: stop it now, leave it running, or cancel.
    // False for Cancel (the application goes on); a stop is saved by the quit's own save.
    bool askAboutRunningSessionsBeforeQuitting();
    // At start-up: each session still running from an earlier day, not pointed out at an earlier
    // start, is pointed out, to be stopped at a typed time on its day or kept running.
    void pointOutRunawaySessions();

    // ---- invoices (made by Billing)
    void addInvoice(Sender = {});
    // One more than the highest number in use ("1" for none); nothing when that would pass the
    // largest 32-bit number.
    std::optional<std::string> createInvoiceNumber() const;
    void deleteInvoice(Sender = {});

    // ---- billing (app_controller_billing.cpp; carried out by Billing)
    // An invoice for the selected project that covers only its stored sessions no invoice covers
    // yet; told when there are none.
    void invoiceUnbilledTime(Sender = {});
    // Records what the open invoice sheet shows now (today's profile, client and settings) as
    // what its invoice was issued with.
    void reissueInvoice(Sender = {});
    const Billing& billing() const { return billing_; }

    // ---- invoice sheet
    void raiseInvoiceWindow(Sender = {});
    void endInvoiceWindow(Sender = {});
    void print(Sender = {});
    // Renders the invoice box to a PDF file chosen in a save panel.
    void saveInvoiceAsPDF(Sender = {});
    // The invoice the open sheet shows; null while it is closed.
    const InvoicePtr& invoiceOnSheet() const { return invoiceOnSheet_; }

    // ---- saving while the user works (app_controller_idle_save.cpp)
    // At most this long after a change that is not yet on disk, the idle save writes it.
    static constexpr int kIdleSaveDelayMs = 2000;
    // Text typed into the open notes or invoice sheet: the idle save writes it into the record
    // and saves it.
    void textDidChange(Sender = {});
    // The open sheet's texts go into their record, then the lists changed since their files were
    // written are saved; with nothing changed, nothing is written or logged.
    void idleSave();
    // Whether any of the four saved lists changed since its file was last written.
    bool hasUnsavedChanges() const;
    // Returns once every save begun so far has reached the disk (or failed), its outcome told.
    void waitForSaves();
    // Tells what the writes finished since the last call came to; whether they all saved.
    bool tellFinishedSaves();
    // Past this many bytes of changes in the sessions journal, the idle save folds it into the
    // sessions file.
    static constexpr std::uint64_t kFoldJournalBytes = 256 * 1024;

    // ---- a quit nobody answers (app_controller_quit_notices.cpp)
    // After the will-terminate save of a quit on a signal: a failed save is told in a notice
    // (which the platform keeps for the next start), never asked about.
    void tellFailedSaveAtQuit();

    // ---- undo and redo (app_controller_edit_history.cpp; kept by EditHistory)
    bool canUndo() const { return editHistory_.canUndo(); }
    bool canRedo() const { return editHistory_.canRedo(); }
    // What undo() would take back and redo() make again ("Delete Client “Acme”"); empty for none.
    std::string undoName() const { return editHistory_.undoName(); }
    std::string redoName() const { return editHistory_.redoName(); }
    // Takes back the latest change; a beep when there is none.
    void undo(Sender = {});
    // Makes the change undone last again; a beep when there is none.
    void redo(Sender = {});
    // Where the changes record their steps.
    EditHistory& editHistory() { return editHistory_; }
    // Pushes the step of a change just made (null: nothing changed). With a `runTag`, steps of
    // one run of typing are one step (see EditHistory::push).
    void recordStep(std::unique_ptr<EditStep> step, std::uint64_t runTag = 0);

    // ---- import (app_controller_import.cpp; carried out by SessionImport)
    // What importSessions(rows) would add, make and skip, changing nothing.
    ImportOutcome planImport(const std::vector<ImportedSession>& rows,
                             const ImportProgress& progress = {});
    // Adds sessions read from another tracker's file to the stored list in one go, matching and
    // creating clients and projects by name and skipping sessions already stored. The whole
    // import is one step of the edit history ("Import Sessions") and is saved at once, in one
    // save; the tables are shown afresh.
    ImportOutcome importSessions(const std::vector<ImportedSession>& rows,
                                 const ImportProgress& progress = {});

    // ---- preferences
    void showPreferenceController(Sender = {});
    PreferenceWindowController* preferenceController() const { return preferenceController_.get(); }

private:
    struct DeletionRequest {
        std::string_view titleKey;
        std::string_view messageKey;
        Tab tab;
        TableView* table;
        // When set, an empty selection is told with this alert after the beep.
        std::string_view emptyTitleKey = {};
        std::string_view emptyMessageKey = {};
    };

    // core
    std::string text(std::string_view key) const { return services_.strings.text(key); }
    void logLine(std::string_view line) { services_.log.line(line); }
    void logWarning(std::string_view line) { services_.log.warning(line); }
    void logCount(std::string_view prefix, std::size_t count);
    void postDataAdded();
    void selectTab(Tab tab);
    // The selected tab; nothing when none is.
    std::optional<Tab> selectedTab() const { return tabAt(getSelTabIndex()); }
    static void reload(TableView* table);
    static int selectedRowOf(const TableView* table);
    // The last of `rowCount` rows of `table` (just added) becomes its only selected row, scrolled
    // to, with the keyboard on its cell in `column` (none: the selection alone).
    static void showNewRow(TableView* table, std::size_t rowCount, std::string_view column = {},
                           CellFocus focus = CellFocus::Current);
    void showOneButtonAlert(std::string_view titleKey, std::string_view messageKey);
    // createRandomID, drawn again while `taken` holds for the candidate.
    std::string createUniqueID(const std::function<bool(const std::string&)>& taken);
    // The confirmed-deletion procedure up to the removal: the rows to remove, or nothing when the
    // user declined, another tab is in front or nothing is selected (after a beep).
    std::optional<IndexSet> confirmedRows(const DeletionRequest& request);
    bool sessionIdentifierTaken(const std::string& candidate) const;
    // createUniqueID among the clients' identifiers.
    std::string createClientID();

    // projects
    void setProjectClient(int row, const Value& value, const TableColumn& column);

    // data files
    // Saves `list` in its file and tells the user what came of it that they should hear of.
    template <class R>
    bool saveList(const RecordList<R>& list);
    // Tells the user what a save came to that they should hear of; whether it saved.
    bool tellSaveReport(const SaveReport& report);

    // session lists
    // The all-sessions tab's list becomes the stored list again.
    void syncShownSessions();

    // session clock
    SessionPtr selectedSessionOfThisRun() const;
    // A press on a finished session: whether the person wants its end moved to now.
    bool confirmMovingEnd(const Session& session);

    // running sessions
    // The running list made again from the stored sessions (a load, a deletion).
    void refreshRunningSessions();
    // `session`'s start or end may have changed: it joins or leaves the running list. `storedRow`
    // is where it stands in the stored list, when known.
    void noteClockChanged(const SessionPtr& session, std::optional<std::size_t> storedRow = {});
    // Ends `session` at `endMoment` (no save).
    void endSessionAt(const SessionPtr& session, Date endMoment);
    // Remembers the moment of this quit in the settings, for the next start's questions.
    void recordQuitMoment();

    // notes sheet
    SessionPtr sessionForNotes() const;

    // undo and redo
    // After an undo or redo: the lists worked out from the records, the totals and the tables
    // follow them, and the rows changed are shown selected.
    void showReplayed(const EditTarget& target);
    void selectRecords(Tab tab, const std::vector<const void*>& records);
    TableView* tableOf(Tab tab) const;
    // "Typing in <the column's title>".
    std::string typingStepName(const TableColumn& column) const;
    // Records the step of one write of a cell edit: the writes of one edit are one step.
    void recordCellEdit(std::unique_ptr<EditStep> step, const TableColumn& column);
    // The step that took these rows out of the list of `tab`, named after the first record.
    template <class R>
    std::unique_ptr<EditStep> removalStep(RecordList<R>& list, const IndexSet& rows, Tab tab,
                                          std::string_view oneKey, std::string_view severalKey,
                                          std::string_view nameKey = {});

    // export
    // The project selected in the projects table, or null.
    ProjectPtr selectedProject() const;

    // idle save
    // The next change of a record starts the idle save's countdown.
    void watchForIdleSave();
    // Starts the countdown, unless it runs already: a save comes at most kIdleSaveDelayMs after
    // the first change, however long the typing goes on.
    void idleSaveWanted();
    void sheetTextsIntoRecords();
    // The sheets' typing, one step per opening of the sheet.
    void recordNotesTyping(RecordEditStart<Session>& edit);
    void recordInvoiceTyping(RecordEditStart<Invoice>& edit, std::string_view nameKey);

    // quit notices
    // Shows the notices kept when the last run quit on a signal, once.
    void showNoticesKeptAtQuit();

    // billing
    // `invoicesRead`: the invoices file was read, so entries of invoices not in it are gone.
    void loadBillingFile(bool invoicesRead);
    bool saveBillingFile();
    // A cell billing works out; nothing for a column that is not one of them.
    std::optional<Value> billingValue(Tab tab, std::string_view key, int row) const;
    // Stores an edited billing cell; false for a column that is not one of them.
    bool setBillingValue(Tab tab, const Value& value, std::string_view key, int row);
    // The same, recording the change of state or paid day as a step of the history.
    bool setBillingValueUndoably(Tab tab, const Value& value, const TableColumn& column, int row);
    std::string invoiceStateText(const Invoice& invoice) const;
    // The page of `invoice` as it would be issued now; the profile's alerts only when asked.
    InvoiceSheetFields currentSheetFields(const Invoice& invoice, bool alertOnProfile);
    // Printing or saving as PDF issues the invoice on the sheet, unless it was issued before.
    void issueShownInvoice();
    void recordSheetAsIssued();
    void showIssuedNote();

    // invoice sheet
    InvoicePtr selectedInvoice() const;
    // The first profile of the profiles file, read afresh; null when there is none. An
    // unreadable file is reported.
    ProfilePtr profileForSheet();

    ControllerServices services_;
    MainWindowOutlets outlets_;
    RecordContextPtr context_;
    // The four data files: what was written, what changed on disk, what could not be read.
    DataStore store_;
    bool terminating_ = false;
    bool dataFilesLoaded_ = false;
    // The invoices file was read at start-up (or was missing).
    bool invoicesRead_ = true;
    std::vector<NotificationCenter::Token> observers_;

    // The four lists that are saved mark their changes (see RecordList); the sessions of this run
    // and the all-sessions tab's list are never saved.
    RecordList<Project> arrProjects_;
    RecordList<Client> arrClients_;
    RecordList<Session> arrSessions_;
    RecordList<Session> storedSessions_;
    SessionList selSessions_;
    RecordList<Invoice> arrInvoices_;

    // Every stored session that is started and not stopped, the latest started first.
    SessionList runningSessions_;

    // The session whose notes the open notes sheet shows; written back when the sheet ends.
    SessionPtr notesSession_;
    // The invoice the open invoice sheet shows; its two texts are written back on closing.
    InvoicePtr invoiceOnSheet_;
    // What a sheet's typing is while it is open: one step of the history (see EditHistory::push).
    std::uint64_t notesRunTag_ = 0;
    std::uint64_t invoiceRunTag_ = 0;
    // The writes of one cell edit (see TableColumn::continuesEdit) are one step.
    std::uint64_t cellRunTag_ = 0;
    // What the open invoice sheet was filled with.
    InvoiceSheetFields sheetFields_;
    std::unique_ptr<PreferenceWindowController> preferenceController_;

    // Concerns with classes of their own. Billing and Reports read the lists above, which are
    // made before them.
    Billing billing_;
    Reports reports_;
    EditHistory editHistory_;
};

}  // namespace billable
