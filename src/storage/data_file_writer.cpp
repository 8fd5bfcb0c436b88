/*
 * Guards each replacement of a data file. Before writing, the file's current stamp is compared
 * with the one remembered from the last noteRead or write of that path. A file that differs, or
 * that was never noted, is copied aside first. The first replacement on each day then copies the
 * old version into the backup folder, and only after that are the new bytes written atomically and
 * the new stamp remembered. The remembered stamps sit in a map under a mutex so the holds queries
 * can run on another thread; backupDay_ is used without that lock.
 */
#include "storage/data_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace billable {

namespace fs = std::filesystem;

namespace {

// Local date as "YYYY-MM-DD", for example "2026-12-11"; it is both the backup's name suffix and
// the key that allows one backup per file per day.
std::string dayText(Date now) {
    const LocalTimeParts t = localTimeParts(now);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    return text;
}

// "sessions.hvd.2026-12-11" for "sessions.hvd".
bool isBackupOf(const std::string& entry, const std::string& fileName) {
    // The suffix must be exactly eleven characters, "." and a ten-character date, and the loop
    // checks it position by position: point at 0, dashes at 5 and 8, digits everywhere else.
    if (entry.size() != fileName.size() + 11 || entry.compare(0, fileName.size(), fileName) != 0)
        return false;
    const std::string_view day = std::string_view(entry).substr(fileName.size());
    for (std::size_t i = 0; i < day.size(); ++i) {
        const bool dash = i == 0 || i == 5 || i == 8;
        const char c = day[i];
        if (dash ? (i == 0 ? c != '.' : c != '-') : (c < '0' || c > '9')) return false;
    }
    return true;
}

}  // namespace

DataFileWriter::DataFileWriter(const Clock& clock, std::string backupFolder)
    : clock_(clock), backupFolder_(std::move(backupFolder)) {}

void DataFileWriter::noteRead(const std::string& path) {
    noteRead(path, FileStamp::of(path));
}

void DataFileWriter::noteRead(const std::string& path, std::optional<FileStamp> stamp) {
    know(path, Known{stamp, false});
}

std::optional<DataFileWriter::Known> DataFileWriter::knownAt(const std::string& path) const {
    const std::lock_guard lock(knownMutex_);
    const auto known = known_.find(path);
    if (known == known_.end()) return std::nullopt;
    return known->second;
}

void DataFileWriter::know(const std::string& path, Known known) {
    const std::lock_guard lock(knownMutex_);
    known_[path] = known;
}

// False when nothing is known of the path, when the last thing known was a read, or when no stamp
// could be taken after the write.
bool DataFileWriter::holdsWhatWasWritten(const std::string& path) const {
    const std::optional<Known> known = knownAt(path);
    if (!known || !known->writtenHere || !known->stamp) return false;
    return FileStamp::of(path) == known->stamp;
}

bool DataFileWriter::holdsWhatWasRead(const std::string& path) const {
    const std::optional<Known> known = knownAt(path);
    if (!known || known->writtenHere || !known->stamp) return false;
    return FileStamp::of(path) == known->stamp;
}

WriteOutcome DataFileWriter::write(const std::string& path, std::string_view bytes) {
    return writeWith(path, [&] { return writeFileAtomically(path, bytes); });
}

WriteOutcome DataFileWriter::write(const std::string& path,
                                   const std::function<MadeBytes(LeadingBytesSink&)>& make) {
    return writeWith(path, [&] { return writeFileAtomically(path, make); });
}

WriteOutcome DataFileWriter::writeWith(const std::string& path,
                                       const std::function<IoResult()>& replace) {
    // `unchanged` also holds when both stamps are empty, meaning no file was known and none is
    // there; with no file on disk there is nothing to keep aside or back up.
    const std::optional<FileStamp> onDisk = FileStamp::of(path);
    const std::optional<Known> known = knownAt(path);
    const bool unchanged = known && known->stamp == onDisk;

    WriteOutcome outcome;
    if (onDisk && !unchanged) {
        keepChangedFileAside(path, outcome);
        if (!outcome.ok) {
            // Kept as it is; it is tried again at the next save.
            return outcome;
        }
        // What was on disk is safe aside; from here on it counts as seen.
        know(path, Known{onDisk, false});
    }
    // A failed backup only sets backupError; the write still goes ahead.
    if (onDisk) keepDailyBackup(path, outcome);

    // This is the only call of `replace`, so when keeping a changed file aside fails, `make` is
    // never run.
    const IoResult written = replace();
    if (!written.ok) {
        outcome.ok = false;
        outcome.error = written.error;
        return outcome;
    }
    // The stamp is taken again after the write. If it cannot be taken, the remembered stamp stays
    // empty, and the next write treats the file on disk as changed and keeps it aside.
    know(path, Known{FileStamp::of(path), true});
    return outcome;
}

void DataFileWriter::keepChangedFileAside(const std::string& path, WriteOutcome& outcome) {
    // The aside name comes from asidePath with "changed" and the clock's current time, and the
    // copy is made atomically.
    const std::string aside = asidePath(path, "changed", clock_.now());
    const IoResult copied = copyFileAtomically(path, aside);
    if (!copied.ok) {
        outcome.ok = false;
        outcome.error = "The file \"" + path +
                        "\" was changed by another program, and it could not be copied aside "
                        "before saving over it, so it was left as it is. " +
                        copied.error;
        return;
    }
    outcome.changedAside = aside;
}

void DataFileWriter::keepDailyBackup(const std::string& path, WriteOutcome& outcome) {
    if (backupFolder_.empty()) return;
    const std::string day = dayText(clock_.now());
    // operator[] adds an empty entry on first use, and an empty entry never equals a day, so the
    // first call for a path always proceeds.
    std::string& done = backupDay_[path];
    if (done == day) return;
    const std::string fileName = fs::path(path).filename().string();
    const std::string backup = backupFolder_ + "/" + fileName + "." + day;
    std::error_code ec;
    // A backup already made today, for example by an earlier run, is never overwritten, so the day
    // keeps its first version.
    if (!fs::exists(backup, ec)) {
        IoResult made = ensureFolder(backupFolder_);
        if (made.ok) made = copyFileAtomically(path, backup);
        if (!made.ok) {
            outcome.backupError = made.error;
            return;
        }
    }
    // `done` is set only after a backup exists, so a failed one is tried again at the next write
    // that day.
    done = day;
    pruneBackups(fileName);
}

// Keeps the newest kBackupsKept backups of one file; the day in the name orders them.
void DataFileWriter::pruneBackups(const std::string& fileName) const {
    std::vector<std::string> backups;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(backupFolder_, ec)) {
        std::string name = entry.path().filename().string();
        if (isBackupOf(name, fileName)) backups.push_back(std::move(name));
    }
    if (backups.size() <= static_cast<std::size_t>(kBackupsKept)) return;
    // Dates in YYYY-MM-DD form sort as text in time order, oldest first; with 16 backups, indices
    // 0 and 1 are removed and the newest 14 remain.
    std::sort(backups.begin(), backups.end());
    for (std::size_t i = 0; i + kBackupsKept < backups.size(); ++i)
        fs::remove(backupFolder_ + "/" + backups[i], ec);
}

}  // namespace billable
