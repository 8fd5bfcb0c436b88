#include <QString>
#include <QUrl>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "controller/app_controller.h"
#include "controller/controller_text.h"
#include "controller/session_clock_state.h"
#include "storage/day_normaliser.h"
#include "storage/private_files.h"

namespace billable {

namespace {

// The day normaliser and the record context live together, as long as any record that uses them.
struct RecordEnvironment {
    RecordEnvironment(SettingsFile& settings, const Clock& clock, Log& log)
        : days(settings, clock, log), context(log, days) {}
    DayNormaliser days;
    RecordContext context;
};

// While alive, the settings file is read once for all the settings read meanwhile.
class SettingsFileBatch {
public:
    explicit SettingsFileBatch(SettingsFile& settings) : settings_(settings) {
        settings_.beginBatch();
    }
    ~SettingsFileBatch() { settings_.endBatch(); }
    SettingsFileBatch(const SettingsFileBatch&) = delete;
    SettingsFileBatch& operator=(const SettingsFileBatch&) = delete;

private:
    SettingsFile& settings_;
};

constexpr const char* kHelpPagePath = "/helpFiles/Virivevir_uded/help_frameset.htm";

// Has the desktop open `address`; when nothing opens it, says so with the file's path (the
// address, for one that is not a file), so that the person can open it by hand.
void openOrTell(ControllerServices& services, const std::string& address, std::string_view titleKey,
                std::string_view messageKey) {
    if (services.workspace.openURL(address)) return;
    const QUrl url(QString::fromStdString(address));
    const std::string where = url.isLocalFile() ? url.toLocalFile().toStdString() : address;
    services.alerts.runAlertPanel(services.strings.text(titleKey),
                                  withArguments(services.strings.text(messageKey), {where}),
                                  services.strings.text("sOK"), std::nullopt, std::nullopt,
                                  AlertStyle{1, AlertKind::Information});
}

// Candidates drawn at random before the identifier search turns methodical.
constexpr int kRandomIdentifierAttempts = 1000;
constexpr long kLargestProduct = 1000000;

long factorFrom(long draw) {
    long factor = draw % 100;
    if (factor < 0) factor += 100;
    return factor + 1;
}

// Folders and files from before they were made private (or made by other tools) are the user's
// alone from this start on; one line tells what changed.
void makeUserFilesPrivate(const std::string& dataFolder, const std::string& settingsPath,
                          Log& log) {
    const std::string settingsFolder = std::filesystem::path(settingsPath).parent_path().string();
    Tightened tightened;
    tightenPermissions(dataFolder, true, tightened);
    if (!settingsFolder.empty()) tightenPermissions(settingsFolder, false, tightened);
    if (tightened.count == 0 && tightened.errors.empty()) return;
    std::string line = "Made readable by their owner only: " + std::to_string(tightened.count) +
                       " folder(s) and file(s) in " + dataFolder + " and " + settingsFolder;
    for (const std::string& error : tightened.errors) line += " " + error;
    log.warning(line);
}

RecordContextPtr makeRecordContext(SettingsFile& settings, const Clock& clock, Log& log) {
    auto environment = std::make_shared<RecordEnvironment>(settings, clock, log);
    // Shares ownership of the whole environment, so the normaliser outlives every record.
    return RecordContextPtr(environment, &environment->context);
}

}  // namespace

appController::appController(ControllerServices services)
    : services_(std::move(services)),
      context_(makeRecordContext(services_.settings, services_.clock, services_.log)),
      store_(services_.dataFolder, context_, services_.clock, services_.log,
             services_.toWindowThread),
      arrProjects_(&context_->marks()),
      arrClients_(&context_->marks()),
      storedSessions_(&context_->marks()),
      arrInvoices_(&context_->marks()),
      billing_(storedSessions_.items(), arrInvoices_.items(), context_, services_.log),
      reports_(arrProjects_.items(), storedSessions_.items(), context_->marks(),
               {services_.alerts, services_.panels, services_.strings, services_.log,
                services_.settings}) {
    store_.setSavesFinishedListener([this] { tellFinishedSaves(); });
    observers_.push_back(services_.notifications.addObserver(
        kDataAddedNotification, [this](const Notification& n) { saveData(n); }));
    observers_.push_back(
        services_.notifications.addObserver(kApplicationWillTerminateNotification,
                                            [this](const Notification& n) { willTerminate(n); }));
}

void appController::loadDataFiles() {
    if (dataFilesLoaded_) return;
    makeUserFilesPrivate(services_.dataFolder, services_.settings.path(), services_.log);
    const MainWindowOutlets shown = std::exchange(outlets_, {});
    {
        // The settings file is looked at once for the whole start-up load, not once per date.
        const SettingsFileBatch batch(services_.settings);
        for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind) loadDataFromDisk(kind);
        loadBillingFile(invoicesRead_);
    }
    computeTotalTime();
    outlets_ = shown;
    dataFilesLoaded_ = true;
    watchForIdleSave();
}

appController::~appController() {
    logLine("dealloc called");
    if (services_.idleSaveTimer) services_.idleSaveTimer->stop();
    context_->marks().watchNextChange({});
    for (const NotificationCenter::Token token : observers_)
        services_.notifications.removeObserver(token);
}

void appController::setOutlets(const MainWindowOutlets& outlets) {
    outlets_ = outlets;
}

// ---- helpers

void appController::logCount(std::string_view prefix, std::size_t count) {
    std::string line(prefix);
    line += std::to_string(count);
    logLine(line);
}

void appController::postDataAdded() {
    services_.notifications.post(kDataAddedNotification, this);
}

void appController::selectTab(Tab tab) {
    if (outlets_.mainTabView) outlets_.mainTabView->selectTabViewItem(tabIndex(tab));
}

void appController::reload(TableView* table) {
    if (table) table->reloadData();
}

int appController::selectedRowOf(const TableView* table) {
    return table ? table->selectedRow() : -1;
}

void appController::showNewRow(TableView* table, std::size_t rowCount, std::string_view column,
                               CellFocus focus) {
    if (!table || rowCount == 0) return;
    const int row = static_cast<int>(rowCount) - 1;
    table->selectRowIndexes({row}, false);
    table->scrollRowToVisible(row);
    if (!column.empty()) table->focusCell(row, std::string(column), focus);
}

void appController::showOneButtonAlert(std::string_view titleKey, std::string_view messageKey) {
    services_.alerts.runAlertPanel(text(titleKey), text(messageKey), text("sOK"), std::nullopt,
                                   std::nullopt);
}

// ---- tabs and the table data source

int appController::getSelTabIndex() const {
    return outlets_.mainTabView ? outlets_.mainTabView->selectedIndex() : -1;
}

namespace {

// Calls `f` with the list the tab shows; false for an index that names no tab.
template <class F>
bool visitTabList(std::optional<Tab> tab, const ClientList& clients, const ProjectList& projects,
                  const SessionList& sessions, const SessionList& shownSessions,
                  const InvoiceList& invoices, F&& f) {
    if (!tab) return false;
    switch (*tab) {
        case Tab::Clients:
            f(clients);
            return true;
        case Tab::Projects:
            f(projects);
            return true;
        case Tab::Sessions:
            f(sessions);
            return true;
        case Tab::AllSessions:
            f(shownSessions);
            return true;
        case Tab::Invoices:
            f(invoices);
            return true;
    }
    return false;
}

template <class List>
bool holdsRow(const List& list, int row) {
    return row >= 0 && static_cast<std::size_t>(row) < list.size() && list[row];
}

}  // namespace

int appController::numberOfRowsInTableView(TableView&) {
    postDataAdded();
    std::size_t count = 0;
    const bool known =
        visitTabList(selectedTab(), arrClients_, arrProjects_, arrSessions_, selSessions_,
                     arrInvoices_, [&](const auto& list) { count = list.size(); });
    if (!known) return 0;
    logCount("Row Count = ", count);
    return static_cast<int>(count);
}

Value appController::objectValueForTableColumn(TableView&, const TableColumn& column, int row) {
    const std::optional<Tab> tab = selectedTab();
    if (tab)
        if (std::optional<Value> billed = billingValue(*tab, column.identifier, row))
            return *billed;
    Value value;
    visitTabList(tab, arrClients_, arrProjects_, arrSessions_, selSessions_, arrInvoices_,
                 [&](const auto& list) {
                     if (!holdsRow(list, row)) return;
                     if (tab == Tab::AllSessions) newSessionButtons(list[row].get(), 0);
                     using Record = typename std::decay_t<decltype(list[row])>::element_type;
                     if constexpr (std::is_same_v<Record, Session>) {
                         // The clock's state and the duration are worked out, not stored.
                         if (auto computed = computedSessionValue(*list[row], column.identifier,
                                                                  services_.clock)) {
                             value = std::move(*computed);
                             return;
                         }
                     }
                     value = list[row]->valueForKey(column.identifier);
                 });
    return value;
}

void appController::setObjectValueForTableColumn(TableView&, const Value& value,
                                                 const TableColumn& column, int row) {
    const std::optional<Tab> tab = selectedTab();
    // A project's client is a link to a client, not a free text.
    if (tab == Tab::Projects && column.identifier == "clientName") {
        setProjectClient(row, value, column);
        return;
    }
    if (tab && setBillingValueUndoably(*tab, value, column, row)) return;
    visitTabList(
        tab, arrClients_, arrProjects_, arrSessions_, selSessions_, arrInvoices_,
        [&](const auto& list) {
            if (!holdsRow(list, row)) return;
            const auto& record = list[row];
            RecordEditStart edit(record, context_->marks());
            record->setValueForKey(column.identifier, value);
            using Record = typename std::decay_t<decltype(record)>::element_type;
            if constexpr (std::is_same_v<Record, Invoice>) billing_.invoiceEdited(*record);
            if constexpr (std::is_same_v<Record, Session>) {
                // An edited start or end may start or stop the clock.
                std::optional<std::size_t> storedRow;
                // The all-sessions tab's rows are the stored list's.
                if (tab == Tab::AllSessions) storedRow = static_cast<std::size_t>(row);
                noteClockChanged(record, storedRow);
            }
            recordCellEdit(edit.step(typingStepName(column), {tab, {record.get()}}), column);
        });
}

void appController::recordCellEdit(std::unique_ptr<EditStep> step, const TableColumn& column) {
    if (!column.continuesEdit) cellRunTag_ = editHistory_.newRunTag();
    recordStep(std::move(step), cellRunTag_);
}

void appController::didSelectTabViewItem(TabView&, int) {
    if (selectedTab() == Tab::Projects) computeTotalTime();
}

// ---- identifiers

std::string appController::createRandomID() {
    long product = 1;
    for (int i = 0; i < 3; ++i) product *= factorFrom(services_.random.random());
    const LocalTimeParts now = localTimeParts(services_.clock.now());
    return std::to_string(product) + std::to_string(now.minute + now.second);
}

std::string appController::createUniqueID(const std::function<bool(const std::string&)>& taken) {
    std::string candidate;
    for (int attempt = 0; attempt < kRandomIdentifierAttempts; ++attempt) {
        candidate = createRandomID();
        if (!taken(candidate)) return candidate;
    }
    // A generator stuck on taken values must not hang the application: try every product with
    // the current time part, in the same format.
    const LocalTimeParts now = localTimeParts(services_.clock.now());
    const std::string timePart = std::to_string(now.minute + now.second);
    for (long product = 1; product <= kLargestProduct; ++product) {
        std::string methodical = std::to_string(product) + timePart;
        if (!taken(methodical)) return methodical;
    }
    return candidate;
}

// ---- clients

std::string appController::createClientID() {
    return createUniqueID([this](const std::string& candidate) {
        for (const ClientPtr& other : arrClients_)
            if (other && other->clientID() == candidate) return true;
        return false;
    });
}

void appController::addClient(Sender) {
    ClientPtr client = Client::create(context_);
    arrClients_.push_back(client);
    client->setClientID(createClientID());
    recordStep(additionStep(text("stepAddClient"), Tab::Clients, arrClients_));
    logCount("clients count = ", arrClients_.size());
    reload(outlets_.clientsView);
    selectTab(Tab::Clients);
    // A new client is named first.
    showNewRow(outlets_.clientsView, arrClients_.size(), "company", CellFocus::Edit);
}

std::optional<IndexSet> appController::confirmedRows(const DeletionRequest& request) {
    // Enter keeps the rows: only a deliberate choice of the first button deletes. Escape gives
    // the third, Cancel.
    constexpr AlertStyle kKeepByDefault{0, AlertKind::Warning};
    const int answer =
        services_.alerts.runAlertPanel(text(request.titleKey), text(request.messageKey),
                                       text("sYes"), text("sNo"), text("Cancel"), kKeepByDefault);
    if (answer != 1 || selectedTab() != request.tab) return std::nullopt;
    IndexSet rows = request.table ? request.table->selectedRowIndexes() : IndexSet{};
    if (rows.empty()) {
        services_.alerts.beep();
        if (!request.emptyTitleKey.empty())
            showOneButtonAlert(request.emptyTitleKey, request.emptyMessageKey);
        return std::nullopt;
    }
    return rows;
}

void appController::deleteClient(Sender) {
    const auto rows =
        confirmedRows({"delClient", "delClientConfirm", Tab::Clients, outlets_.clientsView});
    if (!rows) return;
    std::unique_ptr<EditStep> step = removalStep(
        arrClients_, *rows, Tab::Clients, "stepDeleteClient", "stepDeleteClients", "company");
    if (!step) return;
    step->apply();
    recordStep(std::move(step));
    reload(outlets_.clientsView);
}

// ---- application

void appController::willTerminate(const Notification&) {
    // A failure now is asked about at once (retryFailedSaveBeforeQuitting), or on a quit by
    // signal told at the next start (tellFailedSaveAtQuit), not left for a notice that would come
    // after the window is gone.
    terminating_ = true;
    if (services_.idleSaveTimer) services_.idleSaveTimer->stop();
    // The files are left whole for the archiver, the journal's changes in them; the quit waits
    // for its writes, so they run here, each file written while it is encoded.
    store_.foldJournalAtNextSave();
    store_.writeAtOnce();
    postDataAdded();
    recordQuitMoment();
}

bool appController::retryFailedSaveBeforeQuitting() {
    const std::vector<std::string>& failures = store_.failuresOfLastSave();
    if (failures.empty()) return false;
    std::string reasons;
    for (const std::string& error : failures) reasons += (reasons.empty() ? "" : "\n") + error;
    const int answer = services_.alerts.runAlertPanel(
        text("quitSaveFailed"), withArguments(text("quitSaveFailedMsg"), {reasons}), text("sRetry"),
        text("sQuitAnyway"), std::nullopt);
    return answer == 1;
}

void appController::openVelmoraSite(Sender) {
    openOrTell(services_, services_.siteRoot, "helpNotOpened", "helpNotOpenedMsg");
}

void appController::appHelpLink(Sender) {
    std::string root = services_.siteRoot;
    while (!root.empty() && root.back() == '/') root.pop_back();
    openOrTell(services_, root + kHelpPagePath, "helpNotOpened", "helpNotOpenedMsg");
}

void appController::openDataFolder(Sender) {
    ensureFolder(services_.dataFolder);
    openOrTell(
        services_,
        QUrl::fromLocalFile(QString::fromStdString(services_.dataFolder)).toString().toStdString(),
        "folderNotOpened", "folderNotOpenedMsg");
}

void appController::windowDidShow() {
    for (const UnreadableFile& file : store_.takeUnreadableFiles()) {
        const std::string message =
            file.asidePath ? withArguments(text("unreadableFileMsg"), {file.path, *file.asidePath})
                           : withArguments(text("unreadableFileNoCopyMsg"), {file.path});
        services_.notices.showNotice(text("unreadableFile"), message);
    }
    for (const JournalKeptAside& journal : store_.takeJournalsKeptAside()) {
        const std::string message =
            journal.asidePath
                ? withArguments(text("journalAsideMsg"), {journal.reason, *journal.asidePath})
                : withArguments(text("journalAsideMsg"), {journal.reason, journal.path});
        services_.notices.showNotice(text("journalAside"), message);
    }
    showNoticesKeptAtQuit();
    pointOutRunawaySessions();
}

}  // namespace billable
