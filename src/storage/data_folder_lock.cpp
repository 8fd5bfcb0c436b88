#include "storage/data_folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLockFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "storage/billing_file.h"
#include "storage/data_files.h"
#include "storage/list_journal.h"

namespace billable {

namespace fs = std::filesystem;

namespace {

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

// "<base>.tmp-<digits>-<digits>", the name writeFileAtomically gives its temporary files.
bool isTemporaryOf(const std::string& name, const std::string& base) {
    const std::string prefix = base + ".tmp-";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    int numbers = 1;
    bool digitBefore = false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (c >= '0' && c <= '9') {
            digitBefore = true;
        } else if (c == '-' && digitBefore && numbers == 1) {
            ++numbers;
            digitBefore = false;
        } else {
            return false;
        }
    }
    return numbers == 2 && digitBefore;
}

// A data file itself, or a copy of one kept aside ("sessions.hvd.unreadable-...").
bool namesOneOf(const std::string& base, const std::set<std::string>& files) {
    for (const std::string& file : files)
        if (base == file || base.rfind(file + ".", 0) == 0) return true;
    return false;
}

int removeTemporariesIn(const fs::path& folder, const std::set<std::string>& bases, bool anyBase) {
    int removed = 0;
    std::error_code ec;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t mark = name.rfind(".tmp-");
        if (mark == std::string::npos) continue;
        const std::string base = name.substr(0, mark);
        if (!anyBase && !namesOneOf(base, bases)) continue;
        if (isTemporaryOf(name, base) && entry.is_regular_file(ec)) stale.push_back(entry.path());
    }
    for (const fs::path& path : stale)
        if (fs::remove(path, ec)) ++removed;
    return removed;
}

// Why nothing can be written in `folder`: the error of writing a small file there (removed
// again), 0 when that works.
int writeErrorIn(const std::string& folder) {
    const std::string probe =
        folder + "/" + DataFolderLock::kLockFileName + ".probe-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const char bytes[128] = {};
    int error = 0;
    if (::write(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : ENOSPC;
    ::close(fd);
    ::unlink(probe.c_str());
    return error;
}

// Why a lock that failed for no reason QLockFile names could not be taken, in words.
std::string lockFailure(const std::string& folder) {
    const int error = writeErrorIn(folder);
    if (error == ENOSPC || error == EDQUOT) {
        return "The disk that holds the data folder \"" + folder +
               "\" is full. Billable needs a little room there to start: make room on the disk, "
               "then start Billable again.";
    }
    std::string message = "The data folder \"" + folder + "\" cannot be locked";
    if (error != 0) message += std::string(" (") + std::strerror(error) + ")";
    return message + ".";
}

}  // namespace

DataFolderLock::DataFolderLock(std::unique_ptr<QLockFile> lock) : lock_(std::move(lock)) {}

DataFolderLock::~DataFolderLock() {
    if (lock_) lock_->unlock();
}

DataFolderLock::Attempt DataFolderLock::acquire(const std::string& folder) {
    Attempt attempt;
    if (const IoResult made = ensureFolder(folder); !made.ok) {
        attempt.error = made.error;
        return attempt;
    }
    const std::string lockPath = folder + "/" + kLockFileName;
    auto lock = std::make_unique<QLockFile>(toQString(lockPath));
    // A lock is stale only when its process is gone, however long a run lasts.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        // Made as the umask says; like every file of the folder, it is the user's alone.
        ::chmod(lockPath.c_str(), 0600);
        attempt.lock.reset(new DataFolderLock(std::move(lock)));
        return attempt;
    }
    switch (lock->error()) {
        case QLockFile::LockFailedError:
            attempt.heldByAnother = true;
            attempt.error = "Another Billable is using the data folder \"" + folder + "\".";
            break;
        case QLockFile::PermissionError:
            attempt.error = "The data folder \"" + folder + "\" cannot be written to.";
            break;
        default:
            attempt.error = lockFailure(folder);
            break;
    }
    return attempt;
}

int removeStaleTemporaries(const std::string& folder) {
    std::map<fs::path, std::set<std::string>> basesByFolder;
    std::vector<std::string> names;
    for (int kind = kClientsKind; kind <= kProfilesKind; ++kind)
        names.push_back(dataFileName(kind));
    names.push_back(kBillingFileName);
    names.push_back(kSessionsJournalFileName);
    for (const std::string& name : names) {
        const fs::path file = fs::path(folder) / name;
        basesByFolder[file.parent_path()].insert(file.filename().string());
        // A data file kept elsewhere through a link is written in the folder it lies in.
        std::error_code ec;
        const fs::path target = fs::weakly_canonical(file, ec);
        if (!ec && target != file)
            basesByFolder[target.parent_path()].insert(target.filename().string());
    }
    int removed = 0;
    for (const auto& [where, bases] : basesByFolder)
        removed += removeTemporariesIn(where, bases, false);
    // Backups are copied through temporaries of their own names.
    removed += removeTemporariesIn(fs::path(folder) / "backups", {}, true);
    return removed;
}

}  // namespace billable
