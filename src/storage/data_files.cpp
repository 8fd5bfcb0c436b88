#include "storage/data_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "format/plist_binary_writer.h"
#include "model/record_context.h"
#include "platform/clock.h"

namespace billable {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "Deziriri_RIR";
constexpr const char* kFileNames[] = {"clients.hvd", "projects.hvd", "sessions.hvd", "invoices.hvd",
                                      "profiles.hvd"};
constexpr const char* kRootKeys[] = {"clients", "projects", "sessions", "invoices", "profile"};

bool validKind(int kind) {
    return kind >= kClientsKind && kind <= kProfilesKind;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

std::string errnoText(int error) {
    return std::strerror(error);
}

IoResult failure(const std::string& path, const std::string& reason) {
    return {false, "Could not save \"" + path + "\": " + reason + "."};
}

// Closes a descriptor and removes a temporary file unless released.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the descriptor; errno is kept on failure.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void release() { path_.clear(); }

private:
    int fd_;
    std::string path_;
};

// The longest file name the folder of `path` takes, in bytes.
std::size_t longestNameIn(const std::string& folder) {
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// `name` cut to at most `size` bytes, never inside a UTF-8 sequence.
std::string cutName(const std::string& name, std::size_t size) {
    if (name.size() <= size) return name;
    std::size_t cut = size;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

// Creates a fresh file next to `path`, "<name>.tmp-PID-N", with the name cut as far as the file
// system's limit needs. A private one is 0600 whatever the umask; another one gets its mode from
// the umask, like any new file.
int createTemporary(const std::string& path, std::string& tempPath, FileAccess access) {
    static unsigned counter = 0;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string prefix = slash == std::string::npos ? std::string() : folder + "/";
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t longest = longestNameIn(slash == 0 ? "/" : folder);
    const mode_t mode = access == FileAccess::Private ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix =
            ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        const std::size_t room = longest > suffix.size() ? longest - suffix.size() : 0;
        tempPath = prefix + cutName(name, room) + suffix;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 && access == FileAccess::Private && ::fchmod(fd, 0600) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(tempPath.c_str());
            errno = error;
            return -1;
        }
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes in pieces and, where the system allows, starts each piece on its way to the disk at
// once: the fsync that follows then waits for little more than the last piece, instead of the
// whole file. (Only a hint; the fsync still decides whether the data is safe.) `at` is where the
// bytes start in the file, for those hints.
bool writeAll(int fd, std::string_view bytes, off_t at = 0) {
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    off_t written = at;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kPiece));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
#ifdef SYNC_FILE_RANGE_WRITE
        ::sync_file_range(fd, written, n, SYNC_FILE_RANGE_WRITE);
#endif
        written += n;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a write of `path` replaces: `path` itself or, when it is a symbolic link, the file the
// link leads to (link by link), so that a data file kept elsewhere through a link stays linked
// and its target keeps being updated. A link to nowhere names the file to create.
IoResult followLinks(const std::string& path, std::string& target) {
    constexpr int kMostLinks = 40;
    fs::path current = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) {
            target = current.string();
            return {};
        }
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) return failure(path, "its symbolic link cannot be read (" + ec.message() + ")");
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return failure(path, "it is a symbolic link that leads round in a circle");
}

bool syncFolderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int result = ::fsync(fd);
    // Some file systems cannot flush a folder at all; their renames are as safe as they get.
    if (result != 0 && (errno == EINVAL || errno == ENOTSUP)) result = 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return result == 0;
}

}  // namespace

std::string asidePath(const std::string& path, std::string_view reason, Date now) {
    const LocalTimeParts t = localTimeParts(now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    const std::string base = path + "." + std::string(reason) + "-" + stamp;
    std::error_code ec;
    if (!fs::exists(base, ec)) return base;
    for (int n = 2; n < 1000; ++n) {
        std::string candidate = base + "-" + std::to_string(n);
        if (!fs::exists(candidate, ec)) return candidate;
    }
    return base + "-" + std::to_string(::getpid());
}

const char* dataFileName(int kind) {
    return validKind(kind) ? kFileNames[kind] : nullptr;
}

const char* rootKey(int kind) {
    return validKind(kind) ? kRootKeys[kind] : nullptr;
}

std::string defaultDataFolder() {
#ifdef __APPLE__
    return homeFolder() + "/Library/Application Support/" + kFolderName;
#else
    // The XDG rules ignore a relative $XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return std::string(xdg) + "/" + kFolderName;
    }
    return homeFolder() + "/.local/share/" + kFolderName;
#endif
}

IoResult ensureFolder(const std::string& folder) {
    if (folder.empty()) return {false, "No data folder was given."};
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::is_directory(status)) return {};
    if (fs::exists(status)) {
        return {false,
                "The folder \"" + folder +
                    "\" cannot be used: something that is not a folder stands at its place."};
    }
    // The levels that are missing, innermost first.
    std::vector<fs::path> missing;
    for (fs::path at = fs::path(folder).lexically_normal(); !at.empty();) {
        if (!at.has_filename()) at = at.parent_path();  // "a/b/" is "a/b"
        if (at.empty() || fs::exists(fs::symlink_status(at, ec))) break;
        missing.push_back(at);
        const fs::path parent = at.parent_path();
        if (parent == at) break;
        at = parent;
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        if (::mkdir(level->c_str(), 0700) == 0) {
            // The umask may have taken bits the owner needs.
            ::chmod(level->c_str(), 0700);
        } else if (errno != EEXIST) {
            const int error = errno;
            const std::string reason = error == ENOSPC || error == EDQUOT
                                           ? "the disk is full (" + errnoText(error) + ")"
                                           : errnoText(error);
            return {false, "Could not create the folder \"" + folder + "\": " + reason + "."};
        }
    }
    if (!fs::is_directory(folder, ec)) {
        return {false, "Could not create the folder \"" + folder +
                           "\": " + (ec ? ec.message() : std::string("unknown error")) + "."};
    }
    return {};
}

namespace {

// The sink over a temporary file being written.
class TemporaryFileSink : public LeadingBytesSink {
public:
    explicit TemporaryFileSink(int fd) : fd_(fd) {}

    void take(std::string_view leading) override {
        if (error_ != 0 || leading.size() <= written_) return;
        if (!writeAll(fd_, leading.substr(written_), static_cast<off_t>(written_))) {
            error_ = errno;
            return;
        }
        written_ = leading.size();
    }

    // Leaves exactly `made.bytes` in the file; false with errno set when that failed.
    bool finishWith(const MadeBytes& made) {
        if (error_ != 0) {
            errno = error_;
            return false;
        }
        if (made.leadingStale || made.bytes.size() < written_) {
            if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
            written_ = 0;
        }
        return writeAll(fd_, std::string_view(made.bytes).substr(written_),
                        static_cast<off_t>(written_));
    }

private:
    int fd_;
    std::size_t written_ = 0;
    int error_ = 0;
};

// Fills a temporary file beside the file `path` leads to with `fill(fd)`, flushes it and renames
// it over that file.
template <class Fill>
IoResult replaceFile(const std::string& path, FileAccess access, Fill fill) {
    std::string target;
    if (const IoResult followed = followLinks(path, target); !followed.ok) return followed;
    std::string tempPath;
    const int fd = createTemporary(target, tempPath, access);
    if (fd < 0)
        return failure(path, "cannot create a temporary file beside it (" + errnoText(errno) + ")");
    TemporaryFile temp(fd, tempPath);

    // A file of the user's choosing keeps its permissions when it is replaced.
    struct stat old {};
    if (access == FileAccess::AsChosen && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(temp.fd(), old.st_mode & 07777);

    if (!fill(temp.fd())) return failure(path, "writing failed (" + errnoText(errno) + ")");
    if (::fsync(temp.fd()) != 0)
        return failure(path, "flushing to disk failed (" + errnoText(errno) + ")");
    if (!temp.close()) return failure(path, "closing failed (" + errnoText(errno) + ")");
    if (::rename(temp.path().c_str(), target.c_str()) != 0) {
        return failure(path, "replacing the old file failed (" + errnoText(errno) + ")");
    }
    temp.release();
    // The rename itself reaches the disk only with the folder: until then a power cut could bring
    // back the old file, so a save is not done before the folder is flushed too.
    if (!syncFolderOf(target))
        return failure(path, "flushing its folder to disk failed (" + errnoText(errno) + ")");
    return {};
}

}  // namespace

IoResult writeFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
    return replaceFile(path, access, [&](int fd) { return writeAll(fd, bytes); });
}

IoResult writeFileAtomically(const std::string& path,
                             const std::function<MadeBytes(LeadingBytesSink&)>& make,
                             FileAccess access) {
    return replaceFile(path, access, [&](int fd) {
        TemporaryFileSink sink(fd);
        // Should making the bytes throw, the temporary file goes as the stack unwinds.
        const MadeBytes made = make(sink);
        return sink.finishWith(made);
    });
}

IoResult copyFileAtomically(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return failure(to, "\"" + from + "\" cannot be opened (" + errnoText(errno) + ")");
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return failure(to, "\"" + from + "\" is not a regular file");
    }
    std::string tempPath;
    const int out = createTemporary(to, tempPath, FileAccess::Private);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failure(to, "cannot create a temporary file beside it (" + errnoText(error) + ")");
    }
    TemporaryFile temp(out, tempPath);
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(in);
            return failure(to, "reading \"" + from + "\" failed (" + errnoText(error) + ")");
        }
        if (n == 0) break;
        if (!writeAll(temp.fd(), {buffer.data(), static_cast<std::size_t>(n)})) {
            const int error = errno;
            ::close(in);
            return failure(to, "writing failed (" + errnoText(error) + ")");
        }
    }
    ::close(in);
    if (::fsync(temp.fd()) != 0)
        return failure(to, "flushing to disk failed (" + errnoText(errno) + ")");
    if (!temp.close()) return failure(to, "closing failed (" + errnoText(errno) + ")");
    if (::rename(temp.path().c_str(), to.c_str()) != 0)
        return failure(to, "naming the copy failed (" + errnoText(errno) + ")");
    temp.release();
    if (!syncFolderOf(to))
        return failure(to, "flushing its folder to disk failed (" + errnoText(errno) + ")");
    return {};
}

namespace data_files_detail {

namespace {

// Reads up to `count` bytes at `offset`, fewer only at the end of the file; -1 on an error (errno
// tells which).
ssize_t readAt(int fd, char* out, std::size_t count, std::size_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

FileRead readWholeFile(const std::string& path) {
    FileRead result;
    // Non-blocking, so that a pipe standing where a data file belongs cannot hang the start-up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return result;
        result.status = FileRead::Status::Failed;
        result.error = "the file cannot be opened (" + errnoText(errno) + ")";
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = FileRead::Status::Failed;
        result.error = "it is not a regular file";
        return result;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kLargestDataFile) {
        ::close(fd);
        result.status = FileRead::Status::Failed;
        result.tooLarge = true;
        result.error = "it holds " + std::to_string(st.st_size) +
                       " bytes, far more than any data file of Billable";
        return result;
    }
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;  // room to notice growth
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    plist_detail::adviseHugePages(bytes.get(), capacity);
    std::size_t filled = 0;
    for (;;) {
        if (filled == capacity) {  // the file grew while being read
            auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity);
            std::memcpy(larger.get(), bytes.get(), filled);
            bytes = std::move(larger);
            capacity *= 2;
        }
        const ssize_t n = readAt(fd, bytes.get() + filled, capacity - filled, filled);
        if (n < 0) {
            result.status = FileRead::Status::Failed;
            result.error = "reading the file failed (" + errnoText(errno) + ")";
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    result.status = FileRead::Status::Read;
    result.data = std::move(bytes);
    result.size = filled;
    return result;
}

std::string exceptionName(const std::exception& e) {
    if (dynamic_cast<const ArchiveError*>(&e)) return "NSInvalidUnarchiveOperationException";
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "NSMallocException";
    return "NSGenericException";
}

LoadResult reportUnreadable(const std::string& path, const FileRead& file, std::string_view name,
                            std::string_view reason, Log& log, Date now) {
    LoadResult result;
    result.status = LoadResult::Status::Unreadable;
    std::string_view sentence = reason;
    while (!sentence.empty() && sentence.back() == '.') sentence.remove_suffix(1);
    result.message =
        "The data file \"" + path + "\" could not be read: " + std::string(sentence) + ".";
    if (file.status == FileRead::Status::Read) {
        const std::string aside = asidePath(path, "unreadable", now);
        const IoResult copied = writeFileAtomically(aside, file.bytes());
        if (copied.ok) {
            result.asidePath = aside;
        } else {
            result.message += " No copy could be kept aside: " + copied.error;
        }
    } else if (file.tooLarge) {
        // Too large to copy: the file itself (or the link to it) is moved aside, untouched.
        const std::string aside = asidePath(path, "unreadable", now);
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            result.asidePath = aside;
        } else {
            result.message += " It could not be moved aside (" + errnoText(errno) + ").";
        }
    }
    log.line("main: Caught " + std::string(name) + ": " + std::string(sentence) + " (" + path +
             ")");
    return result;
}

void logReplacedCharacters(const std::string& path, std::size_t count, Log& log) {
    log.line("\"" + path + "\": " + std::to_string(count) +
             " unpaired surrogate(s) in its texts, read as U+FFFD");
}

void checkRecordClass(std::string_view found, std::string_view expected, std::size_t index) {
    if (found != expected) {
        throw ArchiveError("record " + std::to_string(index + 1) + " is archived as " +
                           std::string(found) + ", not as " + std::string(expected));
    }
}

SettingsBatch::SettingsBatch(const RecordContextPtr& ctx) : ctx_(ctx) {
    if (ctx_) ctx_->days().beginBatch();
}

SettingsBatch::~SettingsBatch() {
    if (ctx_) ctx_->days().endBatch();
}

}  // namespace data_files_detail

}  // namespace billable
