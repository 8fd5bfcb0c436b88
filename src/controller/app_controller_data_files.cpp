#include "controller/app_controller.h"
#include "controller/controller_text.h"

namespace billable {

std::optional<std::string> appController::pathForDataFile(int kind) {
    return store_.pathForDataFile(kind);
}

template <class R>
bool appController::saveList(const RecordList<R>& list) {
    if (!store_.save(list.items())) {
        // Nothing to write: the file already holds the list.
        logCount("File Saved, saved Sessions = ", storedSessions_.size());
        return true;
    }
    return store_.writesOnThread() || tellFinishedSaves();
}

bool appController::tellFinishedSaves() {
    bool allSaved = true;
    for (const SaveReport& report : store_.takeFinishedSaves()) {
        // A failed write is never logged as saved.
        if (tellSaveReport(report)) {
            if (report.listFile) logCount("File Saved, saved Sessions = ", storedSessions_.size());
        } else {
            allSaved = false;
        }
    }
    // A change the journal could not take is written whole in a moment.
    if (store_.takeWholeSaveWanted() && services_.idleSaveTimer && !terminating_)
        services_.idleSaveTimer->start(0, [this] { idleSave(); });
    return allSaved;
}

void appController::waitForSaves() {
    store_.waitForWrites();
    tellFinishedSaves();
}

bool appController::tellSaveReport(const SaveReport& report) {
    if (report.changedAside)
        services_.notices.showNotice(
            text("fileChanged"),
            withArguments(text("fileChangedMsg"), {report.path, *report.changedAside}));
    // While the application quits, a failure is asked about or kept for the next start instead
    // (see willTerminate).
    if (report.backupFailure && !terminating_)
        services_.notices.showNotice(
            text("backupFailed"),
            withArguments(text("backupFailedMsg"), {report.path, *report.backupFailure}));
    if (report.failure && !terminating_)
        services_.notices.showNotice(text("saveFailed"),
                                     withArguments(text("saveFailedMsg"), {*report.failure}));
    return report.saved;
}

bool appController::saveDataToDisk(int kind) {
    if (!dataFilesLoaded_) return false;
    bool saved = true;
    switch (kind) {
        case kClientsKind:
            saved = saveList(arrClients_);
            break;
        case kProjectsKind:
            saved = saveList(arrProjects_);
            break;
        case kSessionsKind:
            saved = saveList(storedSessions_);
            break;
        case kInvoicesKind:
            saved = saveList(arrInvoices_);
            break;
        default:
            // No file of its own: nothing to write, as for a list its file already holds.
            logCount("File Saved, saved Sessions = ", storedSessions_.size());
            break;
    }
    return saved;
}

void appController::saveData(const Notification& notification) {
    // Before the load, the lists are empty whatever the files hold.
    if (!dataFilesLoaded_) return;
    logLine("Received notification(save): " + notification.description());
    for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind) saveDataToDisk(kind);
    saveBillingFile();
    // A quit tells what came of its save before the window goes.
    if (terminating_) waitForSaves();
}

void appController::loadDataFromDisk(int kind) {
    // An unreadable file leaves its list as it is; the user hears of it once the window shows. A
    // list read whole is what its file holds, so the first save does not write it again.
    switch (kind) {
        case kClientsKind:
            if (ClientList list; store_.load(list)) setClients(std::move(list));
            store_.takeLoadedListAsSaved<Client>();
            break;
        case kProjectsKind:
            if (ProjectList list; store_.load(list)) setProjects(std::move(list));
            store_.takeLoadedListAsSaved<Project>();
            break;
        case kSessionsKind:
            if (SessionList list; store_.load(list)) setStoredSessions(std::move(list));
            store_.takeLoadedListAsSaved<Session>();
            break;
        case kInvoicesKind:
            if (InvoiceList list; (invoicesRead_ = store_.load(list))) setInvoices(std::move(list));
            store_.takeLoadedListAsSaved<Invoice>();
            break;
        default:
            break;
    }
}

// ---- list setters: a list equal to the one held (the same records in the same order) changes
// nothing and reloads no table.

void appController::setClients(ClientList list) {
    if (list == arrClients_.items()) return;
    arrClients_.assign(std::move(list));
    reload(outlets_.clientsView);
}

void appController::setProjects(ProjectList list) {
    if (list == arrProjects_.items()) return;
    arrProjects_.assign(std::move(list));
    reload(outlets_.tableView);
}

void appController::setSessions(SessionList list) {
    if (list == arrSessions_.items()) return;
    arrSessions_.assign(std::move(list));
    reload(outlets_.sessionsView);
}

void appController::setStoredSessions(SessionList list) {
    if (list == storedSessions_.items()) return;
    storedSessions_.assign(std::move(list));
    selSessions_ = storedSessions_.items();
    refreshRunningSessions();
    reload(outlets_.allSessionsView);
}

void appController::setInvoices(InvoiceList list) {
    if (list == arrInvoices_.items()) return;
    arrInvoices_.assign(std::move(list));
    reload(outlets_.invoicesView);
}

}  // namespace billable
