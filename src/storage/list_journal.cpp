/*
 * Reads, starts, extends and retires the journal file laid out in the header's description. A read
 * checks the 44-byte header by length, magic and CRC, then walks the entries with wholeEntryAt
 * until the first one that is not whole, which marks where the torn tail begins. A ListJournal
 * keeps the file's device, inode and known size once start or adopt succeeds; each append reopens
 * the file by path, checks those three still match, writes one framed entry and fsyncs it, cutting
 * the file back when that fails. close() clears this state, and remove and moveAside call it
 * first, so no later append reaches the old file.
 */
#include "storage/list_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <utility>

namespace billable {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "BLBJRNL1";
constexpr std::size_t kBaseBytes = 4 * 8;
// 8 bytes of magic, 32 of stamp and 4 of CRC, 44 in all; parseJournal reads the header's CRC from
// the last 4 of these.
constexpr std::size_t kHeaderBytes = kMagic.size() + kBaseBytes + 4;
// A 4-byte payload length followed by the payload's 4-byte CRC.
constexpr std::size_t kEntryHeadBytes = 8;

// CRC-32 as zip and PNG have it: the IEEE polynomial, reflected.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    // Each entry is the CRC remainder of one byte value after eight shift-and-xor steps, so crc32
    // can then take a whole byte per table lookup.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::uint32_t crc32(std::string_view bytes) {
    // The register starts at all ones and is inverted at the end, as CRC-32 requires; both steps
    // must stay, or no stored CRC matches.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Lowest byte first: the value 0x0102 written with 4 bytes gives 02 01 00 00.
void putLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads `bytes` bytes from `at` without a bounds check: wholeEntryAt and parseJournal check the
// length of `in` before calling.
std::uint64_t getLittleEndian(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
    return value;
}

// The CRC is computed over the magic and the four stamp fields before it is appended, so it never
// covers itself. Signed size and time are stored as their 64-bit two's-complement bits, and baseIn
// casts them back unchanged.
std::string headerBytes(const FileStamp& base) {
    std::string out(kMagic);
    putLittleEndian(out, base.device, 8);
    putLittleEndian(out, base.inode, 8);
    putLittleEndian(out, static_cast<std::uint64_t>(base.size), 8);
    putLittleEndian(out, static_cast<std::uint64_t>(base.modifiedNs), 8);
    putLittleEndian(out, crc32(out), 4);
    return out;
}

// Expects a header that parseJournal has already checked for length and CRC; the offsets follow
// the order headerBytes writes.
FileStamp baseIn(std::string_view header) {
    const std::size_t at = kMagic.size();
    FileStamp base;
    base.device = getLittleEndian(header, at, 8);
    base.inode = getLittleEndian(header, at + 8, 8);
    base.size = static_cast<long long>(getLittleEndian(header, at + 16, 8));
    base.modifiedNs = static_cast<long long>(getLittleEndian(header, at + 24, 8));
    return base;
}

// Callers pass only entries that refusal accepted, which are at most kLargestJournalEntry bytes,
// so the size fits the 4-byte length field.
std::string entryBytes(std::string_view payload) {
    std::string out;
    out.reserve(kEntryHeadBytes + payload.size());
    putLittleEndian(out, payload.size(), 4);
    putLittleEndian(out, crc32(payload), 4);
    out.append(payload);
    return out;
}

// The length of the whole entry at `at`, 0 when there is none (the torn tail begins there).
std::size_t wholeEntryAt(std::string_view bytes, std::size_t at) {
    // `at` never passes the end, since parseJournal starts at kHeaderBytes and moves on by whole
    // entries only. A zero length is checked first, so a zero-filled tail ends the entries. `left
    // - kEntryHeadBytes` cannot wrap, because left is at least 8 here: with left = 20, a length of
    // 13 exceeds 12 and is torn.
    const std::size_t left = bytes.size() - at;
    if (left < kEntryHeadBytes) return 0;
    const std::uint64_t length = getLittleEndian(bytes, at, 4);
    if (length == 0 || length > kLargestJournalEntry || length > left - kEntryHeadBytes) return 0;
    const std::uint32_t crc = static_cast<std::uint32_t>(getLittleEndian(bytes, at + 4, 4));
    // The CRC is checked last, once the payload is known to lie wholly inside `bytes`.
    if (crc32(bytes.substr(at + kEntryHeadBytes, length)) != crc) return 0;
    return kEntryHeadBytes + length;
}

// What a failed call did, in words: "the disk is full (...)" whatever the call when that is why.
std::string whatFailed(const std::string& what, int error) {
    // ENOSPC and EDQUOT are both reported as a full disk, whatever `what` the caller gave.
    if (error == ENOSPC || error == EDQUOT) return "the disk is full (" + errnoText(error) + ")";
    return what + " (" + errnoText(error) + ")";
}

IoResult appendFailure(const std::string& path, const std::string& reason) {
    return {false, "Could not add to the journal \"" + path + "\": " + reason + "."};
}

void unusable(JournalRead& read, const std::string& path, const std::string& reason) {
    // Clearing the whole struct first means an Unreadable result never carries a base or entries
    // from a partial parse.
    read = {};
    read.status = JournalRead::Status::Unreadable;
    read.error = "The journal \"" + path + "\" cannot be used: " + reason + ".";
}

// Why an entry of this size is not taken; nothing when it is.
std::optional<std::string> refusal(std::string_view entry, std::uint64_t journalSize) {
    // journalSize is the file's size before the entry; start passes kHeaderBytes because its new
    // file holds only the header.
    if (entry.empty()) return "an empty entry is no change";
    if (entry.size() > kLargestJournalEntry) {
        return "an entry of " + std::to_string(entry.size()) + " bytes is larger than a journal " +
               "takes (" + std::to_string(kLargestJournalEntry) + ")";
    }
    if (journalSize + kEntryHeadBytes + entry.size() > kLargestJournal)
        return "the journal would grow past the largest size it may have";
    return std::nullopt;
}

// Cuts the file back to `size` bytes and flushes that; false with errno set when it failed.
bool cutBack(int fd, std::uint64_t size) {
    // The && stops at the first failing call, so errno belongs to whichever call failed.
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
}

// Closes a descriptor when it goes.
class Descriptor {
public:
    // A negative fd from a failed open is kept but never closed; copying is deleted so each
    // descriptor is closed exactly once.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Reads the header and entries of `bytes` into `read`, or makes it Unreadable.
void parseJournal(std::string_view bytes, const std::string& path, JournalRead& read) {
    // The length, magic and CRC are checked before any stamp field is trusted.
    if (bytes.size() < kHeaderBytes) {
        unusable(read, path, "it is too short to hold the header of a journal");
        return;
    }
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        unusable(read, path, "it is not a journal of Billable");
        return;
    }
    const std::uint32_t headerCrc =
        static_cast<std::uint32_t>(getLittleEndian(bytes, kHeaderBytes - 4, 4));
    if (crc32(bytes.substr(0, kHeaderBytes - 4)) != headerCrc) {
        unusable(read, path, "its header is damaged");
        return;
    }
    read.status = JournalRead::Status::Read;
    read.base = baseIn(bytes);
    std::size_t at = kHeaderBytes;
    // Stops at the first entry that is not whole, so wholeBytes plus tornBytes always equals the
    // input size, which adopt compares with the file's size.
    while (const std::size_t length = wholeEntryAt(bytes, at)) {
        read.entries.emplace_back(bytes.substr(at + kEntryHeadBytes, length - kEntryHeadBytes));
        at += length;
    }
    read.wholeBytes = at;
    read.tornBytes = bytes.size() - at;
}

}  // namespace

JournalRead readJournal(const std::string& path) {
    JournalRead read;
    // Taken before the bytes: a change made while they are read gives the file another stamp.
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    // A file above kLargestJournal comes back Failed with tooLarge set, and is then reported as
    // too large.
    const FileRead file = readWholeFile(path, kLargestJournal);
    // A missing file leaves the default result, whose status is Missing.
    if (file.status == FileRead::Status::Missing) return read;
    if (file.status == FileRead::Status::Failed) {
        unusable(read, path,
                 file.tooLarge ? "it is larger than any journal of Billable grows" : file.error);
        return read;
    }
    parseJournal(file.bytes(), path, read);
    // The stamp is kept only for a Read journal. It may be empty if taking it failed, and adopt
    // then refuses the read.
    if (read.status == JournalRead::Status::Read) read.file = stamp;
    return read;
}

ListJournal::ListJournal(std::string path) : path_(std::move(path)) {}

// Forgets the state only; the file on disk is left as it is.
void ListJournal::close() {
    open_ = false;
    base_.reset();
    entryCount_ = 0;
    size_ = 0;
    device_ = 0;
    inode_ = 0;
}

IoResult ListJournal::start(const FileStamp& base, std::string_view firstEntry) {
    // The entry is refused before close(), so a refused entry leaves an open journal untouched.
    if (const auto refused = refusal(firstEntry, kHeaderBytes)) {
        return {false, "Could not start the journal \"" + path_ + "\": " + *refused + "."};
    }
    // Closing before the write means any failure below leaves the object closed.
    close();
    const std::string bytes = headerBytes(base) + entryBytes(firstEntry);
    if (IoResult written = writeFileAtomically(path_, bytes, FileAccess::Private); !written.ok)
        return written;
    const std::optional<FileStamp> stamp = FileStamp::of(path_);
    // Only the size is compared: a file of another size means someone wrote to it between the
    // write and this check.
    if (!stamp || static_cast<std::uint64_t>(stamp->size) != bytes.size()) {
        return {false, "Could not start the journal \"" + path_ +
                           "\": it was changed by someone else as soon as it was written."};
    }
    open_ = true;
    base_ = base;
    entryCount_ = 1;
    size_ = bytes.size();
    // The device and inode are taken from the new file, since an atomic write puts a new inode at
    // the path.
    device_ = stamp->device;
    inode_ = stamp->inode;
    return {};
}

IoResult ListJournal::adopt(const JournalRead& read) {
    close();
    const auto failure = [&](const std::string& reason) {
        return IoResult{false,
                        "Could not go on with the journal \"" + path_ + "\": " + reason + "."};
    };
    // All three are needed: the status, the base to report, and the stamp to compare with the
    // opened file.
    if (read.status != JournalRead::Status::Read || !read.base || !read.file)
        return failure("it was not read whole");
    const Descriptor file(::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd() < 0) return failure(whatFailed("it cannot be opened", errno));
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) return failure(whatFailed("it cannot be examined", errno));
    const FileStamp& seen = *read.file;
    // Compares the opened file with the stamp taken before it was read, and its size with the
    // bytes that were parsed. A match means the entries counted below are the ones on disk.
    if (st.st_dev != seen.device || st.st_ino != seen.inode || st.st_size != seen.size ||
        st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec != seen.modifiedNs ||
        static_cast<std::uint64_t>(st.st_size) != read.wholeBytes + read.tornBytes) {
        return failure("it was changed since it was read");
    }
    // The torn tail must go: an entry appended after it would follow bytes that end the entries,
    // and would never be read.
    if (read.tornBytes > 0 && !cutBack(file.fd(), read.wholeBytes))
        return failure(whatFailed("cutting off its torn end failed", errno));
    open_ = true;
    base_ = read.base;
    entryCount_ = read.entries.size();
    size_ = read.wholeBytes;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return {};
}

IoResult ListJournal::append(std::string_view entry) {
    // The object is closed after start or adopt fails, or after an append failure that leaves the
    // file's end unknown.
    if (!open_) return appendFailure(path_, "it is not open (it was never started, or it failed)");
    if (const auto refused = refusal(entry, size_)) return appendFailure(path_, *refused);
    // With O_APPEND the entry goes at the file's end, which the size check below has confirmed to
    // be size_.
    const Descriptor file(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK));
    if (file.fd() < 0) {
        const int error = errno;
        // Closes on every open failure; ENOENT gets its own wording.
        close();
        return appendFailure(
            path_, error == ENOENT ? "it has vanished" : whatFailed("it cannot be opened", error));
    }
    struct stat st {};
    // A failed fstat is treated like a device or inode mismatch, since the file's identity cannot
    // be confirmed.
    if (::fstat(file.fd(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) {
        close();
        return appendFailure(path_, "another file has been put in its place");
    }
    if (static_cast<std::uint64_t>(st.st_size) != size_) {
        // The known size is saved first because close() resets size_ to 0.
        const std::uint64_t known = size_;
        close();
        return appendFailure(path_, "someone else has written to it (it holds " +
                                        std::to_string(st.st_size) + " bytes instead of " +
                                        std::to_string(known) + ")");
    }
    const std::string bytes = entryBytes(entry);
    std::string reason;
    // The entry counts only once both the write and the fsync succeed; size_ and entryCount_
    // change only then.
    if (!writeAllBytes(file.fd(), bytes)) {
        reason = whatFailed("writing failed", errno);
    } else if (::fsync(file.fd()) != 0) {
        reason = whatFailed("flushing to disk failed", errno);
    } else {
        size_ += bytes.size();
        ++entryCount_;
        return {};
    }
    // No part of the entry may stay: a later entry would follow a torn one and never be read.
    if (!cutBack(file.fd(), size_)) {
        reason += "; cutting the journal back to its last whole entry failed too (" +
                  errnoText(errno) + "), so nothing more is added to it";
        close();
    }
    return appendFailure(path_, reason);
}

IoResult ListJournal::remove() {
    close();
    // A journal that is already gone counts as removed.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        return {false, "Could not remove the journal \"" + path_ + "\": " + errnoText(errno) + "."};
    }
    // Flushing the folder makes the unlink itself survive a crash.
    if (!syncFolderOf(path_)) {
        return {false, "Could not remove the journal \"" + path_ +
                           "\": flushing its folder to disk failed (" + errnoText(errno) + ")."};
    }
    return {};
}

JournalAside ListJournal::moveAside(std::string_view reason, Date now) {
    close();
    JournalAside moved;
    const std::string aside = asidePath(path_, reason, now);
    const std::string failure = "Could not move the journal \"" + path_ + "\" aside: ";
    // On a failed rename, moved.path stays empty and the journal stays at its path, now closed.
    if (::rename(path_.c_str(), aside.c_str()) != 0) {
        moved.result = {false, failure + errnoText(errno) + "."};
        return moved;
    }
    moved.path = aside;
    if (!syncFolderOf(aside)) {
        moved.result = {false,
                        failure + "flushing its folder to disk failed (" + errnoText(errno) + ")."};
    }
    return moved;
}

}  // namespace billable
