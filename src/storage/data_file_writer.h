#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "storage/atomic_file.h"

namespace billable {

struct WriteOutcome : IoResult {
    // The file on disk was not the one last read or written here (another program, a file-sync
    // tool restoring an older copy): its bytes were kept at this path before it was replaced.
    std::optional<std::string> changedAside;
    // The day's backup of the previous version could not be made (the write went ahead).
    std::optional<std::string> backupError;
};

// Writes the data files and makes sure nothing on disk is overwritten unseen:
// - a file that is no longer the one last read or written here is copied aside first
//   ("<file>.changed-YYYYMMDD-HHMMSS", original bytes);
// - the first replacement of a file on each day keeps the version it replaces in the backup
//   folder ("<name>.YYYY-MM-DD", the newest kBackupsKept of each file).
// Every write is atomic and flushed (writeFileAtomically). Writes may run on another thread than
// the one asking whether a file holds what was written.
class DataFileWriter {
public:
    static constexpr int kBackupsKept = 14;

    // `backupFolder` empty: no daily backups.
    explicit DataFileWriter(const Clock& clock, std::string backupFolder = {});

    // Remembers the file now at `path`, or that there is none, as the one that was read.
    void noteRead(const std::string& path);
    // Remembers the file as it stood before it was read (`stamp`): if it changed meanwhile, the
    // next write keeps the file aside first, as any file changed behind our back.
    void noteRead(const std::string& path, std::optional<FileStamp> stamp);
    WriteOutcome write(const std::string& path, std::string_view bytes);
    // The same for bytes made while they are written (see writeFileAtomically); `make` is not
    // called when the file is left as it is.
    WriteOutcome write(const std::string& path,
                       const std::function<MadeBytes(LeadingBytesSink&)>& make);
    // True when the file at `path` is the one this writer last wrote there, untouched since (same
    // identity, size and modification time): whoever knows that nothing changed since may leave
    // it alone.
    bool holdsWhatWasWritten(const std::string& path) const;
    // True when a file stood at `path` when noteRead() was last called for it, and that file is
    // still there untouched, written by nobody since (this writer included).
    bool holdsWhatWasRead(const std::string& path) const;
    // Takes today's backup of the file at `path` now, if none was taken today, as its first
    // replacement of the day would: for a file about to be replaced later, whose backup should
    // not wait until then. A failure goes into `outcome.backupError`.
    void keepDailyBackup(const std::string& path, WriteOutcome& outcome);

private:
    struct Known {
        std::optional<FileStamp> stamp;  // nothing: there was no file
        bool writtenHere = false;        // false: only read (or found) here
    };

    WriteOutcome writeWith(const std::string& path, const std::function<IoResult()>& replace);
    std::optional<Known> knownAt(const std::string& path) const;
    void know(const std::string& path, Known known);
    void keepChangedFileAside(const std::string& path, WriteOutcome& outcome);
    void pruneBackups(const std::string& fileName) const;

    const Clock& clock_;
    std::string backupFolder_;
    mutable std::mutex knownMutex_;
    std::map<std::string, Known> known_;            // guarded by knownMutex_
    std::map<std::string, std::string> backupDay_;  // path -> the day whose backup is in place
};

}  // namespace billable
