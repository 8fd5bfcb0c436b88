#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value.h"

// Files replaced, copied and read whole: every file Billable writes (data files, settings, the
// kept notices, exports, PDFs) is replaced without ever leaving half a file, and every file it
// reads whole is read here.
namespace billable {

struct IoResult {
    bool ok = true;
    std::string error;  // a sentence a person can read
};

// Creates `folder` with its missing parents, each readable by its owner only (0700, whatever the
// umask). A folder already there is left as it is. Something other than a folder standing at the
// path is an error.
IoResult ensureFolder(const std::string& folder);

// Who may read a file that a write makes or replaces.
enum class FileAccess {
    // The user's own data (data files, settings, backups, copies aside): 0600 whatever the umask,
    // a replaced file included.
    Private,
    // A file the user asked for somewhere of their choosing (an export, a PDF): a new file as the
    // umask says, a replaced one keeps its permissions.
    AsChosen,
};

// Replaces `path` with `bytes`: a temporary file in the same folder, written, fsynced and renamed
// over the old file. On any failure the old file stays as it was, the temporary file is removed
// and the result says what went wrong.
// A symbolic link at `path` is followed: the file it leads to is replaced, in its own folder, and
// the link stays. The folder is flushed after the rename, so the new file is on disk when this
// returns. The temporary file's name fits the file system's limit however long the name of
// `path` is (it is cut, never half a character), and it is private from its first byte.
IoResult writeFileAtomically(const std::string& path, std::string_view bytes,
                             FileAccess access = FileAccess::Private);

// The temporary file of a write whose bytes are still being made: the leading bytes given to it
// are written at once, so the disk is already busy with them while the rest is made.
class LeadingBytesSink {
public:
    virtual ~LeadingBytesSink() = default;
    // `leading` starts with what was given before and goes on further; only the new part is
    // written. A failure is kept and reported by the write.
    virtual void take(std::string_view leading) = 0;
};

// A file's bytes, made while its beginning was being written. `leadingStale`: the bytes handed to
// the sink are not the beginning of `bytes` (they were rewritten after they went), which the
// maker has to say, since it cannot check them once it has moved on.
struct MadeBytes {
    std::string bytes;
    bool leadingStale = false;
};

// The same as writeFileAtomically(path, bytes), for bytes that `make(sink)` makes and returns,
// handing the sink their beginning as it goes, if it wants. The temporary file ends up holding
// exactly the returned bytes, whatever was handed over: they are written again from the start
// when the leading bytes were stale.
IoResult writeFileAtomically(const std::string& path,
                             const std::function<MadeBytes(LeadingBytesSink&)>& make,
                             FileAccess access = FileAccess::Private);

// Flushes the folder that holds `path`, so that a rename or removal in it is on the disk; false
// (errno set) when that failed. A file system that cannot flush a folder at all counts as done.
bool syncFolderOf(const std::string& path);

// Writes all of `bytes` at the descriptor's offset, again after an interrupted call; false with
// errno set when a write failed (EIO for one that wrote nothing). With `startFlushing`, each piece
// is started on its way to the disk at once, so that the fsync which follows waits for little
// more than the last piece (only a hint: the fsync still decides); `at` is then where the bytes
// start in the file.
bool writeAllBytes(int fd, std::string_view bytes, bool startFlushing = false, std::int64_t at = 0);

// The system's words for an errno value.
std::string errnoText(int error);

// Copies the regular file `from` (links followed) to `to`, as writeFileAtomically writes: `to`
// appears whole or not at all, private to its owner.
IoResult copyFileAtomically(const std::string& from, const std::string& to);

// A free name beside `path` for keeping its bytes aside: "<path>.<reason>-YYYYMMDD-HHMMSS" (local
// time of `now`), with "-2", "-3", ... when that is taken.
std::string asidePath(const std::string& path, std::string_view reason, Date now);

// Which file stands at a path, and which version of it: a file replaced by another program, or
// written to in place, gets another stamp.
struct FileStamp {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = -1;
    long long modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;

    // The regular file at `path` (links followed); nothing when there is none.
    static std::optional<FileStamp> of(const std::string& path);
};

// No data file of Billable comes near this size; a larger file is refused before it is read.
inline constexpr std::uint64_t kLargestDataFile = std::uint64_t{1} << 30;

// A file's bytes, read whole.
struct FileRead {
    enum class Status { Missing, Read, Failed } status = Status::Missing;
    std::unique_ptr<char[]> data;  // not zero-filled first: a data file may be tens of megabytes
    std::size_t size = 0;
    bool tooLarge = false;  // Failed before reading: larger than the largest asked for
    int errorNumber = 0;    // Failed: the system's error (errno), if it gave one
    // Failed: what went wrong, as the data files say it ("the file cannot be opened (...)", "it is
    // not a regular file", ...). A reader of another kind of file may say it its own way from
    // `tooLarge` and `errorNumber`.
    std::string error;
    std::string_view bytes() const { return {data.get(), size}; }
};

// Reads the regular file at `path` (links followed). A missing file is Missing; anything else
// that cannot be read whole, a file larger than `largest` bytes included, is Failed. Never blocks
// on a pipe standing at the path.
FileRead readWholeFile(const std::string& path, std::uint64_t largest = kLargestDataFile);

}  // namespace billable
