#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/record_context.h"
#include "model/session.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "storage/billing_file.h"
#include "storage/data_file_writer.h"
#include "storage/data_files.h"
#include "storage/list_encoder.h"
#include "storage/list_journal.h"
#include "storage/save_queue.h"

namespace billable {

// A data file that could not be read at start-up.
struct UnreadableFile {
    std::string path;
    std::optional<std::string> asidePath;  // where its bytes were kept; nothing: nowhere
};

// A journal of changes found at start-up that could not be applied to the sessions file (it was
// left by a run over another version of that file, or is damaged): kept aside, untouched.
struct JournalKeptAside {
    std::string path;
    std::optional<std::string> asidePath;  // nothing: it could not be moved, and stays where it was
    std::string reason;
};

// What the save of one list came to, for the person using the application.
struct SaveReport {
    std::string path;      // the list's file
    bool saved = true;     // false: the file holds what it held before
    bool listFile = true;  // one of the four lists' files, not the billing file
    // The file had been changed on disk by someone else: its bytes were kept here first.
    std::optional<std::string> changedAside;
    // Why the day's backup could not be made (the save went on). Only for the first such failure
    // in a save that went well: it is to be told once.
    std::optional<std::string> backupFailure;
    // Why the save failed, when the failure begins a run of failed saves: each run is to be told
    // once, not every save in it.
    std::optional<std::string> failure;
};

// The data folder and the four main data files (clients, projects, stored sessions, invoices):
// how they are loaded, written, kept aside and backed up. Whoever holds the lists says "this list
// may have changed, save it" and reads back what came of it; the store never talks to the user.
//
// A list is written only when it changed since its file was written or read whole (the record
// context's change marks say so) or the file on disk is no longer that one; a file that could not
// be read
// and could not be copied aside is never written over; a file changed on disk behind the store's
// back is copied aside first; the first replacement of each day keeps a backup of the old
// version in "backups". Its log lines go to the log it is given.
//
// The lists are encoded on the caller's thread and written by a save queue: with a way back to
// the caller's thread (`toCallerThread`), on a thread of its own, whose outcomes come back through
// takeFinishedSaves(); without one, at once. A small change of the sessions list is appended to a
// journal beside its file (a few hundred bytes, flushed) instead of rewriting the file; the
// journal is folded into the file by a full save when asked (foldJournalAtNextSave), and a journal
// left by a run that never folded it is applied when the list is loaded.
class DataStore {
public:
    // Runs a function later on the thread that uses the store.
    using CallerThread = std::function<void(std::function<void()>)>;

    // `records`: the context every record loaded here gets, whose change marks tell which lists
    // changed.
    DataStore(std::string folder, RecordContextPtr records, const Clock& clock, Log& log,
              CallerThread toCallerThread = {});
    ~DataStore();
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    const std::string& folder() const { return folder_; }
    // The kind's file, after making sure the folder exists; nothing outside 0 to 4.
    std::optional<std::string> pathForDataFile(int kind);

    // ---- loading
    // Reads the file of R's kind. True when `out` now holds what the file holds (nothing for a
    // missing file); false when it could not be read: `out` is left as it is, and the file is
    // among unreadableFiles() (copied aside, or else never written over).
    template <class R>
    bool load(std::vector<std::shared_ptr<R>>& out);
    // The files that could not be read, each given once.
    std::vector<UnreadableFile> takeUnreadableFiles();
    // The list of R's kind now held is the one load() just read whole from its file: until either
    // changes, saving the list leaves the file alone (no write, no backup). Nothing for a list
    // whose file was missing or could not be read, or changed while it was read.
    template <class R>
    void takeLoadedListAsSaved();

    // Journals kept aside by load(), each given once.
    std::vector<JournalKeptAside> takeJournalsKeptAside();

    // ---- saving
    // Hands the list of R's kind over to be written, unless nothing needs writing; false when
    // nothing did. What came of a write is told by takeFinishedSaves().
    template <class R>
    bool save(const std::vector<std::shared_ptr<R>>& list);
    // The outcomes of the writes finished since the last call, in the order they were handed
    // over; a failure is logged ("File not saved: ...").
    std::vector<SaveReport> takeFinishedSaves();
    // Called (on the store's thread, through toCallerThread) when writes have finished.
    void setSavesFinishedListener(std::function<void()> listener);
    // Returns once everything handed over is written (or failed).
    void waitForWrites();
    // Whether writes run on a thread of their own.
    bool writesOnThread() const { return queue_->threaded(); }
    // From now on a list written whole is written on the caller's thread, its file written while
    // it is encoded: for a quit, which waits for its writes anyway.
    void writeAtOnce() { writeAtOnce_ = true; }
    // The next save of the sessions list writes the whole file, folding the journal into it.
    void foldJournalAtNextSave() { foldJournal_ = true; }
    // A change could not go into the journal: the sessions file is to be written whole, soon
    // (its failure, if that fails too, is the one told). Asked once.
    bool takeWholeSaveWanted() { return std::exchange(wholeSaveWanted_, false); }
    // The bytes of changes in the journal since the sessions file was last written.
    std::uint64_t journalBytes() const { return journalBytes_; }
    // What is failing, one sentence per file, as the finished writes told; empty when the latest
    // write of each file went well.
    std::vector<std::string> failuresOfLastSave() const;
    // Whether any of the four lists changed since its file was last written.
    bool hasUnsavedChanges() const;

    // ---- the billing file ("billing.plist"), kept with the same care as the four lists
    // Reads it. True when `out` now holds what it holds (nothing for a missing file); false when
    // it could not be read: `out` is left as it is and the file is among unreadableFiles().
    bool loadBilling(std::vector<BillingEntry>& out);
    // Writes `make()` unless `version` (which moves whenever what it makes may have changed) is
    // the one last written and the file on disk is still that one.
    void saveBilling(std::uint64_t version, const std::function<std::vector<BillingEntry>()>& make);
    bool billingUnsaved(std::uint64_t version) const { return savedBilling_ != version; }
    // What loadBilling() just read whole is held as `version`: until that moves, saving leaves
    // the file alone. Nothing when the file was missing, unreadable or changed while read.
    void takeLoadedBillingAsSaved(std::uint64_t version);

private:
    static constexpr std::size_t kKinds = kInvoicesKind + 1;
    // The billing file's place among the kinds of file written.
    static constexpr int kBillingSlot = static_cast<int>(kKinds);
    // No more records than this go into a journal entry; a larger change is written whole.
    static constexpr std::size_t kLargestJournalChange = 2000;

public:
    // A sessions file smaller than this is written whole at every change, which costs less than
    // a journal entry's bookkeeping and keeps the file itself up to date.
    static constexpr std::uint64_t kJournalFromFileBytes = 256 * 1024;

private:
    // A write finished by the save queue, waiting to be told.
    struct FinishedWrite {
        int slot = 0;               // the kind, or kBillingSlot
        std::uint64_t changes = 0;  // what the write made durable (change count or version)
        std::string path;
        WriteOutcome outcome;
        bool journal = false;  // an entry appended to the sessions journal
    };

    void failed(const std::string& error, SaveReport& report);
    // What a write came to, logged and put into `report`: a file kept aside, a backup not made
    // (told once a run), a failure.
    void noteOutcome(const WriteOutcome& result, SaveReport& report);
    // A file that must not be written over: the failure told as for a write.
    void refuseWrite(int slot, const std::string& path);
    // Hands a write over to the queue; its outcome goes to the finished writes.
    void handOver(int slot, std::uint64_t changes, const std::string& path,
                  std::function<WriteOutcome()> write, bool supersedes);
    void finished(FinishedWrite write);
    // Runs `write`, a whole write of a list's file; for the sessions file, with its journal set
    // aside before and folded after.
    WriteOutcome writeListFile(int kind, const std::function<WriteOutcome()>& write);
    // Marks the write of a slot durable (or not) when its outcome is told.
    void settle(const FinishedWrite& write);

    // ---- the sessions journal (data_store_journal.cpp)
    // Applies the journal found beside the sessions file to `list`, just read from that file as
    // it stood at `base`; a journal that does not fit is kept aside.
    void replayJournal(std::vector<std::shared_ptr<Session>>& list, std::optional<FileStamp> base,
                       bool readWhole);
    void keepJournalAside(const std::string& reason);
    // A fold killed before it ended left its journal renamed: given back when the file is the
    // one it applies to, kept aside otherwise.
    void takeBackUnfinishedFold(const std::optional<FileStamp>& base);
    std::string foldingJournalPath() const;
    // On the queue, before the sessions file is written whole: the journal is set aside.
    void foldBegins();
    // The records the file and its journal will hold once the writes handed over are done.
    void noteDurableSessions(const std::vector<std::shared_ptr<Session>>& list);
    // Hands the change of the sessions list over as a journal entry; false when it has to be
    // written whole instead.
    bool journalSessions(const std::vector<std::shared_ptr<Session>>& list, std::uint64_t changes);
    // On the queue: appends an entry, starting a journal over the file when none goes on.
    WriteOutcome appendToJournal(const std::string& entry);
    // On the queue, after the sessions file was written whole: its journal is folded in.
    void journalFolded(const WriteOutcome& written);

    std::string folder_;
    RecordContextPtr records_;
    const Clock& clock_;
    Log& log_;
    DataFileWriter writer_;
    std::vector<UnreadableFile> unreadable_;
    // Kinds whose unreadable file could not be copied aside: saving over it would lose it.
    std::array<bool, kKinds> keepFileUntouched_{};
    // Kinds whose file the latest load() read whole, untouched while it was read.
    std::array<bool, kKinds> readWhole_{};
    // The change count (see ChangeMarks) of each kind's records when its file was last written
    // or read whole; nothing until then.
    std::array<std::optional<std::uint64_t>, kKinds> savedChanges_{};
    // Each kind's list encoded save after save, going on from the unchanged older records.
    std::array<ListEncoder, kKinds> encoders_;
    // The latest failure of each slot's writes, until one goes well.
    std::map<int, std::string> failing_;
    std::vector<JournalKeptAside> journalsAside_;
    // The billing file: left alone when it could not be read nor copied aside; the version last
    // written.
    bool keepBillingUntouched_ = false;
    bool billingReadWhole_ = false;
    std::optional<std::uint64_t> savedBilling_;
    // A save has failed, and none has gone well since.
    bool inFailureRun_ = false;
    // A failed daily backup has been reported (once a run of the program).
    bool backupFailureReported_ = false;

    // The sessions journal, on the store's thread: the records as the file and journal hold
    // them once what was handed over is written; whether the next change may go into the journal
    // (the file was read or written whole, and no write of it failed since); whether the next
    // save folds it.
    std::vector<const Session*> durableSessions_;
    bool journalUsable_ = false;
    std::uint64_t sessionsFileBytes_ = 0;  // as read or last handed over to be written
    bool foldJournal_ = false;
    bool writeAtOnce_ = false;
    // The sessions file lacks changes the list holds: in the journal, or applied from one.
    bool sessionsFileBehind_ = false;
    bool wholeSaveWanted_ = false;
    std::uint64_t journalBytes_ = 0;
    // On the queue: the journal file; a write of the sessions file or its journal failed, so
    // entries would not follow on from what the file holds.
    ListJournal journal_;
    bool sessionsChainBroken_ = false;

    std::mutex finishedMutex_;
    std::vector<FinishedWrite> finishedWrites_;  // guarded by finishedMutex_
    std::function<void()> savesFinished_;
    CallerThread toCallerThread_;
    // Told to the caller's thread that it may no longer call back (the store is gone).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Last: its thread is ended (after writing what it still holds) before the rest goes.
    std::unique_ptr<SaveQueue> queue_;
};

}  // namespace billable
