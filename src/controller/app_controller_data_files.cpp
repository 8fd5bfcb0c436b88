#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "controller/app_controller.h"
#include "controller/controller_text.h"

namespace billable {

std::optional<std::string> appController::pathForDataFile(int kind) {
    // A folder that cannot be made shows up as a failed write, which is reported.
    ensureFolder(services_.dataFolder);
    const char* name = dataFileName(kind);
    if (!name) return std::nullopt;
    return services_.dataFolder + "/" + name;
}

namespace {

// On in the test build: a list left unwritten is encoded all the same and compared with its file,
// so a change that escaped the marks shows up as a failed test, not as lost data.
#ifdef BILLABLE_VERIFY_SKIPPED_SAVES
constexpr bool kVerifySkippedSaves = true;
#else
constexpr bool kVerifySkippedSaves = false;
#endif

}  // namespace

template <class R>
void appController::verifySkippedSave(const std::string& path, const RecordList<R>& list) {
    const FileRead file = readWholeFile(path);
    if (file.status == FileRead::Status::Read &&
        file.bytes() == encodeRecordList(rootKey(static_cast<int>(R::kRecordClass)), list.items()))
        return;
    std::fprintf(stderr,
                 "billable: %s was not saved because nothing in its list was marked as changed, "
                 "yet the list differs from the file: a change escaped the change marks\n",
                 path.c_str());
    std::abort();
}

template <class R>
bool appController::saveList(int kind, const RecordList<R>& list) {
    const std::optional<std::string> path = pathForDataFile(kind);
    if (!path) return true;
    if (keepFileUntouched_[kind]) {
        // Once the user has moved the file away, saving that list is safe again.
        std::error_code ec;
        if (!std::filesystem::exists(*path, ec) && !ec) keepFileUntouched_[kind] = false;
    }
    if (keepFileUntouched_[kind]) {
        const std::string error = "The file " + *path +
                                  " could not be read at start-up and could not be copied "
                                  "aside, so Billable leaves it untouched.";
        logLine("File not saved: " + error);
        reportFailedSave(error);
        return false;
    }
    // Nothing changed since the file was written, and the file on disk is still that one: there is
    // nothing to write.
    const std::uint64_t changes = context_->marks().count(R::kRecordClass);
    if (savedChanges_[kind] == changes && writer_.holdsWhatWasWritten(*path)) {
        if constexpr (kVerifySkippedSaves) verifySkippedSave(*path, list);
        return true;
    }
    const WriteOutcome result = writer_.write(*path, [&](LeadingBytesSink& sink) {
        return encoders_[kind].encode(rootKey(kind), list.items(), context_->marks(), &sink);
    });
    if (result.ok) savedChanges_[kind] = changes;
    if (result.changedAside) {
        logLine("File changed on disk, kept aside: " + *result.changedAside);
        services_.notices.showNotice(
            text("fileChanged"),
            withArguments(text("fileChangedMsg"), {*path, *result.changedAside}));
    }
    if (result.backupError) {
        logLine("Backup not made: " + *result.backupError);
        // Told once a run, when the save itself went well (a failed save is told anyway); the
        // backup is tried again at every save of the file.
        if (result.ok && !backupFailureShown_ && !terminating_) {
            backupFailureShown_ = true;
            services_.notices.showNotice(
                text("backupFailed"),
                withArguments(text("backupFailedMsg"), {*path, *result.backupError}));
        }
    }
    if (!result.ok) {
        logLine("File not saved: " + result.error);
        reportFailedSave(result.error);
    }
    return result.ok;
}

void appController::reportFailedSave(const std::string& error) {
    lastSaveErrors_.push_back(error);
    if (saveFailures_.failed() && !terminating_)
        services_.notices.showNotice(text("saveFailed"),
                                     withArguments(text("saveFailedMsg"), {error}));
}

bool appController::saveDataToDisk(int kind) {
    if (!dataFilesLoaded_) return false;
    bool saved = true;
    switch (kind) {
        case kClientsKind:
            saved = saveList(kind, arrClients_);
            break;
        case kProjectsKind:
            saved = saveList(kind, arrProjects_);
            break;
        case kSessionsKind:
            saved = saveList(kind, storedSessions_);
            break;
        case kInvoicesKind:
            saved = saveList(kind, arrInvoices_);
            break;
        default:
            break;
    }
    // A failed write is never logged as saved.
    if (saved) logCount("File Saved, saved Sessions = ", storedSessions_.size());
    return saved;
}

void appController::saveData(const Notification& notification) {
    // Before the load, the lists are empty whatever the files hold.
    if (!dataFilesLoaded_) return;
    logLine("Received notification(save): " + notification.description());
    lastSaveErrors_.clear();
    bool allSaved = true;
    for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
        allSaved = saveDataToDisk(kind) && allSaved;
    if (allSaved) saveFailures_.succeeded();
}

template <class R>
void appController::loadList(int kind,
                             void (appController::*setter)(std::vector<std::shared_ptr<R>>)) {
    const std::optional<std::string> path = pathForDataFile(kind);
    if (!path) return;
    std::vector<std::shared_ptr<R>> loaded;
    const LoadResult result = loadRecordList<R>(*path, rootKey(kind), context_, services_.log,
                                                services_.clock.now(), loaded);
    // What stands at the path now (nothing, when an unreadable file was moved aside) is what a
    // save may replace without asking; anything else found there later was changed meanwhile.
    writer_.noteRead(*path);
    if (result.status == LoadResult::Status::Unreadable) {
        // The list keeps what it held; the user hears of the file once the window shows. Without
        // a copy aside, the file is the only place its records are, so saves leave it alone.
        unreadableFiles_.push_back({*path, result.asidePath});
        if (!result.asidePath) keepFileUntouched_[kind] = true;
        return;
    }
    (this->*setter)(std::move(loaded));
}

void appController::loadDataFromDisk(int kind) {
    switch (kind) {
        case kClientsKind:
            loadList<Client>(kind, &appController::setClients);
            break;
        case kProjectsKind:
            loadList<Project>(kind, &appController::setProjects);
            break;
        case kSessionsKind:
            loadList<Session>(kind, &appController::setStoredSessions);
            break;
        case kInvoicesKind:
            loadList<Invoice>(kind, &appController::setInvoices);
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
