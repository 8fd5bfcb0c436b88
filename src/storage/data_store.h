#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/record_context.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "storage/billing_file.h"
#include "storage/data_file_writer.h"
#include "storage/data_files.h"
#include "storage/list_encoder.h"

namespace billable {

// A data file that could not be read at start-up.
struct UnreadableFile {
    std::string path;
    std::optional<std::string> asidePath;  // where its bytes were kept; nothing: nowhere
};

// What the save of one list came to, for the person using the application.
struct SaveReport {
    std::string path;   // the list's file
    bool saved = true;  // false: the file holds what it held before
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
class DataStore {
public:
    // `records`: the context every record loaded here gets, whose change marks tell which lists
    // changed.
    DataStore(std::string folder, RecordContextPtr records, const Clock& clock, Log& log);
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

    // ---- saving
    // A save of the four lists begins: the failures of the last one are forgotten.
    void beginSave();
    // Writes the list of R's kind unless nothing needs writing; a failure is logged ("File not
    // saved: ...").
    template <class R>
    SaveReport save(const std::vector<std::shared_ptr<R>>& list);
    // The save of the four lists is over; when none failed, a run of failed saves ends.
    void endSave();
    // What went wrong in the latest save, one sentence per file; empty when it all went well.
    const std::vector<std::string>& failuresOfLastSave() const { return lastFailures_; }
    // Whether any of the four lists changed since its file was last written.
    bool hasUnsavedChanges() const;

    // ---- the billing file ("billing.plist"), kept with the same care as the four lists
    // Reads it. True when `out` now holds what it holds (nothing for a missing file); false when
    // it could not be read: `out` is left as it is and the file is among unreadableFiles().
    bool loadBilling(std::vector<BillingEntry>& out);
    // Writes `make()` unless `version` (which moves whenever what it makes may have changed) is
    // the one last written and the file on disk is still that one.
    SaveReport saveBilling(std::uint64_t version,
                           const std::function<std::vector<BillingEntry>()>& make);
    bool billingUnsaved(std::uint64_t version) const { return savedBilling_ != version; }
    // What loadBilling() just read whole is held as `version`: until that moves, saving leaves
    // the file alone. Nothing when the file was missing, unreadable or changed while read.
    void takeLoadedBillingAsSaved(std::uint64_t version);

private:
    static constexpr std::size_t kKinds = kInvoicesKind + 1;

    void failed(const std::string& error, SaveReport& report);
    // What a write came to, logged and put into `report`: a file kept aside, a backup not made
    // (told once a run), a failure.
    void noteOutcome(const WriteOutcome& result, SaveReport& report);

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
    std::vector<std::string> lastFailures_;
    // The billing file: left alone when it could not be read nor copied aside; the version last
    // written.
    bool keepBillingUntouched_ = false;
    bool billingReadWhole_ = false;
    std::optional<std::uint64_t> savedBilling_;
    // A save has failed, and none has gone well since.
    bool inFailureRun_ = false;
    // A failed daily backup has been reported (once a run of the program).
    bool backupFailureReported_ = false;
};

}  // namespace billable
