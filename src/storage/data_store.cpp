#include "storage/data_store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "model/client.h"
#include "model/invoice.h"
#include "model/project.h"
#include "model/session.h"

namespace billable {

namespace {

// On in the test build: a list left unwritten is encoded all the same and compared with its file,
// so a change that escaped the marks shows up as a failed test, not as lost data.
#ifdef BILLABLE_VERIFY_SKIPPED_SAVES
constexpr bool kVerifySkippedSaves = true;
#else
constexpr bool kVerifySkippedSaves = false;
#endif

// The record kind each main list holds, by data kind.
constexpr RecordClass kListClasses[] = {RecordClass::Client, RecordClass::Project,
                                        RecordClass::Session, RecordClass::Invoice};

// The data kind of the file that holds R's records.
template <class R>
constexpr int kindOf() {
    constexpr int kind = static_cast<int>(R::kRecordClass);
    static_assert(kind >= kClientsKind && kind <= kInvoicesKind, "not one of the four main lists");
    return kind;
}

// A list left unwritten because nothing in it changed: checks that its file really holds it.
template <class R>
void verifySkippedSave(const std::string& path, const std::vector<std::shared_ptr<R>>& list) {
    const FileRead file = readWholeFile(path);
    if (file.status == FileRead::Status::Read &&
        file.bytes() == encodeRecordList(rootKey(kindOf<R>()), list))
        return;
    std::fprintf(stderr,
                 "billable: %s was not saved because nothing in its list was marked as changed, "
                 "yet the list differs from the file: a change escaped the change marks\n",
                 path.c_str());
    std::abort();
}

}  // namespace

DataStore::DataStore(std::string folder, RecordContextPtr records, const Clock& clock, Log& log,
                     CallerThread toCallerThread)
    : folder_(std::move(folder)),
      records_(std::move(records)),
      clock_(clock),
      log_(log),
      writer_(clock, folder_ + "/backups"),
      journal_(folder_ + "/" + kSessionsJournalFileName),
      toCallerThread_(std::move(toCallerThread)) {
    const bool threaded = static_cast<bool>(toCallerThread_);
    queue_ = std::make_unique<SaveQueue>(threaded, [this, alive = std::weak_ptr<bool>(alive_)] {
        toCallerThread_([this, alive] {
            if (alive.lock() && savesFinished_) savesFinished_();
        });
    });
}

DataStore::~DataStore() {
    // What is handed over is written before the store goes; nothing is told any more.
    alive_.reset();
    queue_.reset();
}

std::optional<std::string> DataStore::pathForDataFile(int kind) {
    // A folder that cannot be made shows up as a failed write, which is reported.
    ensureFolder(folder_);
    const char* name = dataFileName(kind);
    if (!name) return std::nullopt;
    return folder_ + "/" + name;
}

// ---- loading

template <class R>
bool DataStore::load(std::vector<std::shared_ptr<R>>& out) {
    constexpr int kind = kindOf<R>();
    const std::optional<std::string> path = pathForDataFile(kind);
    if (!path) return false;
    std::vector<std::shared_ptr<R>> loaded;
    const std::optional<FileStamp> before = FileStamp::of(*path);
    const LoadResult result =
        loadRecordList<R>(*path, rootKey(kind), records_, log_, clock_.now(), loaded);
    const bool read = result.status == LoadResult::Status::Loaded;
    // A file read is known as it stood before the read, so that a change made while it was read
    // is kept aside before a save replaces it. After a failed read, what stands at the path now
    // (nothing, when the file was moved aside) is what a save may replace without asking.
    if (read)
        writer_.noteRead(*path, before);
    else
        writer_.noteRead(*path);
    readWhole_[kind] = read && before && FileStamp::of(*path) == before;
    if constexpr (kind == kSessionsKind)
        replayJournal(loaded, read ? before : std::nullopt, readWhole_[kind]);
    if (result.status == LoadResult::Status::Unreadable) {
        // Without a copy aside, the file is the only place its records are, so saves leave it
        // alone.
        unreadable_.push_back({*path, result.asidePath});
        if (!result.asidePath) keepFileUntouched_[kind] = true;
        return false;
    }
    out = std::move(loaded);
    return true;
}

template <class R>
void DataStore::takeLoadedListAsSaved() {
    constexpr int kind = kindOf<R>();
    if (std::exchange(readWhole_[kind], false))
        savedChanges_[kind] = records_->marks().count(R::kRecordClass);
    // The records read are no news to the journal.
    records_->marks().takeTouchedSerials(R::kRecordClass);
}

std::vector<UnreadableFile> DataStore::takeUnreadableFiles() {
    return std::exchange(unreadable_, {});
}

// ---- saving

void DataStore::failed(const std::string& error, SaveReport& report) {
    log_.warning("File not saved: " + error);
    report.saved = false;
    if (!inFailureRun_) report.failure = error;
    inFailureRun_ = true;
}

void DataStore::noteOutcome(const WriteOutcome& result, SaveReport& report) {
    if (result.changedAside) {
        log_.warning("File changed on disk, kept aside: " + *result.changedAside);
        report.changedAside = result.changedAside;
    }
    if (result.backupError) {
        log_.warning("Backup not made: " + *result.backupError);
        // Reported once a run, when the save itself went well (a failed save is reported
        // anyway); the backup is tried again at every save of the file.
        if (result.ok && !backupFailureReported_) {
            backupFailureReported_ = true;
            report.backupFailure = result.backupError;
        }
    }
    if (!result.ok) failed(result.error, report);
}

void DataStore::refuseWrite(int slot, const std::string& path) {
    FinishedWrite refused{slot, 0, path, {}};
    refused.outcome.ok = false;
    refused.outcome.error = "The file " + path +
                            " could not be read at start-up and could not be copied aside, so "
                            "Billable leaves it untouched.";
    finished(std::move(refused));
}

void DataStore::handOver(int slot, std::uint64_t changes, const std::string& path,
                         std::function<WriteOutcome()> write, bool supersedes) {
    queue_->post(
        path,
        [this, slot, changes, path, write = std::move(write)] {
            finished({slot, changes, path, write()});
        },
        supersedes);
}

void DataStore::finished(FinishedWrite write) {
    const std::lock_guard lock(finishedMutex_);
    finishedWrites_.push_back(std::move(write));
}

void DataStore::setSavesFinishedListener(std::function<void()> listener) {
    savesFinished_ = std::move(listener);
}

void DataStore::waitForWrites() {
    queue_->waitUntilIdle();
}

void DataStore::settle(const FinishedWrite& write) {
    const bool billing = write.slot == kBillingSlot;
    std::optional<std::uint64_t>& saved =
        billing ? savedBilling_ : savedChanges_[static_cast<std::size_t>(write.slot)];
    if (!write.outcome.ok) {
        // Written again at the next save, whole.
        saved.reset();
        if (write.slot == kSessionsKind) journalUsable_ = false;
        failing_[write.slot] = write.outcome.error;
        return;
    }
    // A write after a failed one makes its own changes durable; otherwise the count handed
    // over stands.
    if (!saved) saved = write.changes;
    failing_.erase(write.slot);
}

std::vector<SaveReport> DataStore::takeFinishedSaves() {
    std::vector<FinishedWrite> writes;
    {
        const std::lock_guard lock(finishedMutex_);
        writes.swap(finishedWrites_);
    }
    std::vector<SaveReport> reports;
    for (const FinishedWrite& write : writes) {
        SaveReport report;
        report.path = write.path;
        report.listFile = write.slot != kBillingSlot;
        if (write.journal && !write.outcome.ok) {
            // Not told: the whole write that follows holds the change, or tells its own failure.
            log_.warning("Change not added to the journal: " + write.outcome.error);
            savedChanges_[kSessionsKind].reset();
            journalUsable_ = false;
            wholeSaveWanted_ = true;
            continue;
        }
        settle(write);
        noteOutcome(write.outcome, report);
        reports.push_back(std::move(report));
    }
    if (failing_.empty()) inFailureRun_ = false;
    return reports;
}

std::vector<std::string> DataStore::failuresOfLastSave() const {
    std::vector<std::string> failures;
    for (const auto& [slot, error] : failing_) failures.push_back(error);
    return failures;
}

template <class R>
bool DataStore::save(const std::vector<std::shared_ptr<R>>& list) {
    constexpr int kind = kindOf<R>();
    const std::string path = *pathForDataFile(kind);
    if (keepFileUntouched_[kind]) {
        // Once the user has moved the file away, saving that list is safe again.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && !ec) keepFileUntouched_[kind] = false;
    }
    if (keepFileUntouched_[kind]) {
        refuseWrite(kind, path);
        return true;
    }
    // Nothing changed since the file was written, and the file on disk is still that one: there is
    // nothing to write.
    ChangeMarks& marks = records_->marks();
    const std::uint64_t changes = marks.count(R::kRecordClass);
    const bool fold =
        kind == kSessionsKind && std::exchange(foldJournal_, false) && sessionsFileBehind_;
    if (savedChanges_[kind] == changes && !fold) {
        // A write of this file still waiting makes it what was handed over.
        if (queue_->pending() > 0 && queue_->threaded()) return false;
        if (writer_.holdsWhatWasWritten(path)) {
            if constexpr (kVerifySkippedSaves) {
                if (kind != kSessionsKind || !sessionsFileBehind_) verifySkippedSave(path, list);
            }
            return false;
        }
        // Read whole and unchanged since: its bytes may be laid out by another archiver, but
        // they hold this list.
        if (writer_.holdsWhatWasRead(path)) return false;
    }
    if constexpr (kind == kSessionsKind) {
        if (!fold && journalSessions(list, changes)) {
            savedChanges_[kind] = changes;
            return true;
        }
        // The next change goes on from the file written here.
        noteDurableSessions(list);
        marks.takeTouchedSerials(R::kRecordClass);
        journalBytes_ = 0;
        journalUsable_ = true;
        sessionsFileBehind_ = false;
    }
    savedChanges_[kind] = changes;
    if (writeAtOnce_) {
        // The caller waits for this write anyway: the file is written while it is encoded.
        queue_->waitUntilIdle();
        const WriteOutcome written = writeListFile(kind, [&] {
            return writer_.write(path, [&](LeadingBytesSink& sink) {
                MadeBytes made = encoders_[kind].encode(rootKey(kind), list, marks, &sink);
                if constexpr (kind == kSessionsKind) sessionsFileBytes_ = made.bytes.size();
                return made;
            });
        });
        finished({kind, changes, path, written});
        return true;
    }
    auto bytes = std::make_shared<MadeBytes>(encoders_[kind].encode(rootKey(kind), list, marks));
    if constexpr (kind == kSessionsKind) sessionsFileBytes_ = bytes->bytes.size();
    handOver(
        kind, changes, path,
        [this, path, bytes] {
            return writeListFile(kind, [&] { return writer_.write(path, bytes->bytes); });
        },
        true);
    return true;
}

WriteOutcome DataStore::writeListFile(int kind, const std::function<WriteOutcome()>& write) {
    if (kind != kSessionsKind) return write();
    foldBegins();
    WriteOutcome written = write();
    journalFolded(written);
    return written;
}

bool DataStore::hasUnsavedChanges() const {
    for (std::size_t kind = 0; kind < kKinds; ++kind)
        if (savedChanges_[kind] != records_->marks().count(kListClasses[kind])) return true;
    return false;
}

// ---- the billing file

bool DataStore::loadBilling(std::vector<BillingEntry>& out) {
    ensureFolder(folder_);
    const std::string path = folder_ + "/" + kBillingFileName;
    billingReadWhole_ = false;
    const std::optional<FileStamp> before = FileStamp::of(path);
    const FileRead file = readWholeFile(path);
    // Whatever stands at the path now is what a save may replace without asking.
    const auto noteRead = [&] { writer_.noteRead(path); };
    if (file.status == FileRead::Status::Missing) {
        noteRead();
        out.clear();
        return true;
    }
    LoadResult result;
    if (file.status == FileRead::Status::Failed) {
        result = data_files_detail::reportUnreadable(path, file, "NSFileHandleOperationException",
                                                     file.error, log_, clock_.now());
    } else {
        try {
            out = decodeBillingFile(file.bytes());
            writer_.noteRead(path, before);  // as for the lists: known as it stood before the read
            billingReadWhole_ = before && FileStamp::of(path) == before;
            return true;
        } catch (const std::exception& e) {
            result = data_files_detail::reportUnreadable(
                path, file, data_files_detail::exceptionName(e), e.what(), log_, clock_.now());
        }
    }
    noteRead();
    unreadable_.push_back({path, result.asidePath});
    if (!result.asidePath) keepBillingUntouched_ = true;
    return false;
}

void DataStore::takeLoadedBillingAsSaved(std::uint64_t version) {
    if (std::exchange(billingReadWhole_, false)) savedBilling_ = version;
}

void DataStore::saveBilling(std::uint64_t version,
                            const std::function<std::vector<BillingEntry>()>& make) {
    ensureFolder(folder_);
    const std::string path = folder_ + "/" + kBillingFileName;
    if (keepBillingUntouched_) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && !ec) keepBillingUntouched_ = false;
    }
    if (keepBillingUntouched_) {
        refuseWrite(kBillingSlot, path);
        return;
    }
    if (savedBilling_ == version &&
        ((queue_->threaded() && queue_->pending() > 0) || writer_.holdsWhatWasWritten(path) ||
         writer_.holdsWhatWasRead(path)))
        return;
    auto bytes = std::make_shared<std::string>(encodeBillingFile(make()));
    savedBilling_ = version;
    handOver(
        kBillingSlot, version, path, [this, path, bytes] { return writer_.write(path, *bytes); },
        true);
}

std::vector<JournalKeptAside> DataStore::takeJournalsKeptAside() {
    return std::exchange(journalsAside_, {});
}

template bool DataStore::load(ClientList&);
template bool DataStore::load(ProjectList&);
template bool DataStore::load(SessionList&);
template bool DataStore::load(InvoiceList&);
template void DataStore::takeLoadedListAsSaved<Client>();
template void DataStore::takeLoadedListAsSaved<Project>();
template void DataStore::takeLoadedListAsSaved<Session>();
template void DataStore::takeLoadedListAsSaved<Invoice>();
template bool DataStore::save(const ClientList&);
template bool DataStore::save(const ProjectList&);
template bool DataStore::save(const SessionList&);
template bool DataStore::save(const InvoiceList&);

}  // namespace billable
