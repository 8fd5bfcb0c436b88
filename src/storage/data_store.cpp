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

DataStore::DataStore(std::string folder, RecordContextPtr records, const Clock& clock, Log& log)
    : folder_(std::move(folder)),
      records_(std::move(records)),
      clock_(clock),
      log_(log),
      writer_(clock, folder_ + "/backups") {}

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
}

std::vector<UnreadableFile> DataStore::takeUnreadableFiles() {
    return std::exchange(unreadable_, {});
}

// ---- saving

void DataStore::beginSave() {
    lastFailures_.clear();
}

void DataStore::endSave() {
    if (lastFailures_.empty()) inFailureRun_ = false;
}

void DataStore::failed(const std::string& error, SaveReport& report) {
    log_.warning("File not saved: " + error);
    report.saved = false;
    lastFailures_.push_back(error);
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

template <class R>
SaveReport DataStore::save(const std::vector<std::shared_ptr<R>>& list) {
    constexpr int kind = kindOf<R>();
    SaveReport report;
    report.path = *pathForDataFile(kind);
    const std::string& path = report.path;
    if (keepFileUntouched_[kind]) {
        // Once the user has moved the file away, saving that list is safe again.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && !ec) keepFileUntouched_[kind] = false;
    }
    if (keepFileUntouched_[kind]) {
        failed("The file " + path +
                   " could not be read at start-up and could not be copied aside, so Billable "
                   "leaves it untouched.",
               report);
        return report;
    }
    // Nothing changed since the file was written, and the file on disk is still that one: there is
    // nothing to write.
    ChangeMarks& marks = records_->marks();
    const std::uint64_t changes = marks.count(R::kRecordClass);
    if (savedChanges_[kind] == changes) {
        if (writer_.holdsWhatWasWritten(path)) {
            if constexpr (kVerifySkippedSaves) verifySkippedSave(path, list);
            return report;
        }
        // Read whole and unchanged since: its bytes may be laid out by another archiver, but
        // they hold this list.
        if (writer_.holdsWhatWasRead(path)) return report;
    }
    const WriteOutcome result = writer_.write(path, [&](LeadingBytesSink& sink) {
        return encoders_[kind].encode(rootKey(kind), list, marks, &sink);
    });
    if (result.ok) savedChanges_[kind] = changes;
    noteOutcome(result, report);
    return report;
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

SaveReport DataStore::saveBilling(std::uint64_t version,
                                  const std::function<std::vector<BillingEntry>()>& make) {
    SaveReport report;
    ensureFolder(folder_);
    report.path = folder_ + "/" + kBillingFileName;
    const std::string& path = report.path;
    if (keepBillingUntouched_) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && !ec) keepBillingUntouched_ = false;
    }
    if (keepBillingUntouched_) {
        failed("The file " + path +
                   " could not be read at start-up and could not be copied aside, so Billable "
                   "leaves it untouched.",
               report);
        return report;
    }
    if (savedBilling_ == version &&
        (writer_.holdsWhatWasWritten(path) || writer_.holdsWhatWasRead(path)))
        return report;
    const WriteOutcome result = writer_.write(path, encodeBillingFile(make()));
    if (result.ok) savedBilling_ = version;
    noteOutcome(result, report);
    return report;
}

template bool DataStore::load(ClientList&);
template bool DataStore::load(ProjectList&);
template bool DataStore::load(SessionList&);
template bool DataStore::load(InvoiceList&);
template void DataStore::takeLoadedListAsSaved<Client>();
template void DataStore::takeLoadedListAsSaved<Project>();
template void DataStore::takeLoadedListAsSaved<Session>();
template void DataStore::takeLoadedListAsSaved<Invoice>();
template SaveReport DataStore::save(const ClientList&);
template SaveReport DataStore::save(const ProjectList&);
template SaveReport DataStore::save(const SessionList&);
template SaveReport DataStore::save(const InvoiceList&);

}  // namespace billable
