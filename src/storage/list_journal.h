#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"
#include "storage/atomic_file.h"

// An append-only journal beside a data file: the changes made since the data file was last
// written, each flushed to disk on its own, so that a small change costs a small write instead of
// the whole file. It is a file of Billable's own; nothing else reads it.
//
// The file: a header of 44 bytes, the magic "BLBJRNL1", the stamp of the data file its entries
// apply on top of (device, inode, size, modification time in ns, each a little-endian 64-bit
// integer) and the CRC-32 of those 40 bytes; then the entries, each a little-endian 32-bit payload
// length, the CRC-32 of the payload, and the payload.
namespace billable {

// The name of the sessions' journal in the data folder.
inline constexpr const char* kSessionsJournalFileName = "sessions.journal";

// The largest payload of an entry. An empty payload is no entry either: a stretch of zero bytes,
// which a crash may leave at the end of a file, must never read as entries.
inline constexpr std::size_t kLargestJournalEntry = std::size_t{64} << 20;
// The largest journal: one this large is read as Unreadable, so no append makes one larger.
inline constexpr std::uint64_t kLargestJournal = kLargestDataFile;

// What a journal file holds, read back.
struct JournalRead {
    enum class Status { Missing, Read, Unreadable } status = Status::Missing;
    std::optional<FileStamp> base;     // Read: the header's base
    std::vector<std::string> entries;  // Read: every whole entry, in order
    std::uint64_t wholeBytes = 0;      // Read: header + whole entries (where a torn tail begins)
    std::uint64_t tornBytes = 0;       // Read: bytes after the last whole entry (a torn append)
    std::string error;                 // Unreadable: a sentence a person can read
    // Read: the journal file itself as it stood when it was read, so that adopt notices a change
    // made since.
    std::optional<FileStamp> file;
};

// Reads the journal at `path`. A missing file is Missing. A file whose header is missing, short,
// has the wrong magic or a bad CRC is Unreadable (it is not ours, or damaged where nothing can be
// trusted), and so is one that cannot be read or is larger than any journal should be. An entry
// whose length is 0, too large or runs past the end, or whose CRC does not match, ends the
// entries: it and everything after it are the torn tail (tornBytes), never an error.
JournalRead readJournal(const std::string& path);

// Where a journal was moved to, or why it could not be.
struct JournalAside {
    IoResult result;
    std::string path;  // where it is now, once moved (even when flushing the folder then failed)
};

// Appends to a journal file, each entry flushed (fsync) before the call returns. A kill at any
// moment leaves at worst a torn tail, which readJournal drops and adopt cuts off.
class ListJournal {
public:
    explicit ListJournal(std::string path);
    const std::string& path() const { return path_; }
    // Whether this object knows a journal file it may append to (after start or adopt, until
    // remove, moveAside, or a failure that leaves the file's end unknown).
    bool isOpen() const { return open_; }
    std::optional<FileStamp> base() const { return base_; }
    std::size_t entryCount() const { return entryCount_; }  // appended or adopted since start/adopt
    std::uint64_t size() const { return size_; }            // bytes of the file as known here

    // Replaces whatever is at the path with a new journal, the header for `base` and `firstEntry`,
    // atomically and private to its owner: it appears whole or not at all. On a failure the
    // object is closed (the old file, if any, stays as it was); an entry refused for its size
    // changes nothing.
    IoResult start(const FileStamp& base, std::string_view firstEntry);
    // Takes over the file just read (`read.status == Read`, read from this path): cuts its torn
    // tail off and goes on appending after its last whole entry. A file that changed since it was
    // read is not taken over.
    IoResult adopt(const JournalRead& read);
    // Appends one entry, flushed to disk. The file must be the one this object knows, at the size
    // it knows: a journal that vanished, was replaced or was written by someone else is an error,
    // and closes the object. On a failure to write or flush, the file is cut back to its known
    // size so that no part of the entry stays; when that fails too, the object is closed.
    IoResult append(std::string_view entry);
    // Deletes the journal file (a missing one is fine) and flushes its folder; closes the object.
    IoResult remove();
    // Moves the file aside to asidePath(path, reason, now), for a journal that does not belong to
    // the data file it sits beside, and flushes the folder; closes the object.
    JournalAside moveAside(std::string_view reason, Date now);
    // Forgets the file, which stays as it is: the next entry starts a journal afresh.
    void close();

private:
    std::string path_;
    bool open_ = false;
    std::optional<FileStamp> base_;
    std::size_t entryCount_ = 0;
    std::uint64_t size_ = 0;
    // The file itself, so that one put in its place is noticed.
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
};

}  // namespace billable
