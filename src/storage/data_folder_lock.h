#pragma once

#include <memory>
#include <string>

class QLockFile;

namespace billable {

// The one writer of a data folder: a lock file in the folder, held while the object lives. A lock
// left behind by a process that no longer runs (a crash, a kill) is taken over.
class DataFolderLock {
public:
    static constexpr const char* kLockFileName = "billable.lock";

    struct Attempt {
        std::unique_ptr<DataFolderLock> lock;  // null when the folder could not be locked
        bool heldByAnother = false;            // ... because another running process holds it
        std::string error;                     // ... in words
    };
    // The folder's lock; the folder is made when missing.
    static Attempt acquire(const std::string& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(std::unique_ptr<QLockFile> lock);
    std::unique_ptr<QLockFile> lock_;
};

// Removes the temporary files that saves interrupted by a crash or a kill left behind
// ("<file>.tmp-PID-N") beside the data files, the billing file and the sessions' journal of
// `folder` (and beside the files their links lead to) and in its backup folder. Only for the holder
// of the folder's lock: no other writer can be half-way through a save. Returns how many were
// removed.
int removeStaleTemporaries(const std::string& folder);

}  // namespace billable
