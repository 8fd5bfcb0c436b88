#include "storage/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "format/plist_binary_writer.h"
#include "platform/clock.h"

namespace billable {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

bool writeAllBytes(int fd, std::string_view bytes, bool startFlushing, std::int64_t at) {
    // Pieces small enough for the hint to start each on its way while the next is written.
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    auto written = static_cast<off_t>(at);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kPiece));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
#ifdef SYNC_FILE_RANGE_WRITE
        if (startFlushing) ::sync_file_range(fd, written, n, SYNC_FILE_RANGE_WRITE);
#else
        (void)startFlushing;
#endif
        written += n;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string errnoText(int error) {
    return std::strerror(error);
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
        if (!writeAllBytes(fd_, leading.substr(written_), true,
                           static_cast<std::int64_t>(written_))) {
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
        return writeAllBytes(fd_, std::string_view(made.bytes).substr(written_), true,
                             static_cast<std::int64_t>(written_));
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
    return replaceFile(path, access, [&](int fd) { return writeAllBytes(fd, bytes, true); });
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
    std::int64_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(in);
            return failure(to, "reading \"" + from + "\" failed (" + errnoText(error) + ")");
        }
        if (n == 0) break;
        if (!writeAllBytes(temp.fd(), {buffer.data(), static_cast<std::size_t>(n)}, true, copied)) {
            const int error = errno;
            ::close(in);
            return failure(to, "writing failed (" + errnoText(error) + ")");
        }
        copied += n;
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

std::optional<FileStamp> FileStamp::of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.device = static_cast<unsigned long long>(st.st_dev);
    stamp.inode = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<long long>(st.st_size);
    stamp.modifiedNs =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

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

FileRead readWholeFile(const std::string& path, std::uint64_t largest) {
    FileRead result;
    const auto fail = [&](int error, std::string reason) {
        result.status = FileRead::Status::Failed;
        result.errorNumber = error;
        result.error = std::move(reason);
        return std::move(result);
    };
    const auto tooLarge = [&](std::uint64_t size) {
        result.tooLarge = true;
        return fail(0, "it holds " + std::to_string(size) +
                           " bytes, far more than any data file of Billable");
    };
    // Non-blocking, so that a pipe standing where a data file belongs cannot hang the start-up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return result;
        const int error = errno;
        return fail(error, "the file cannot be opened (" + errnoText(error) + ")");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(0, "it is not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > largest) {
        ::close(fd);
        return tooLarge(static_cast<std::uint64_t>(st.st_size));
    }
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;  // room to notice growth
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    plist_detail::adviseHugePages(bytes.get(), capacity);
    std::size_t filled = 0;
    for (;;) {
        if (filled == capacity) {  // the file grew while being read
            if (filled > largest) {
                ::close(fd);
                return tooLarge(filled);
            }
            auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity);
            std::memcpy(larger.get(), bytes.get(), filled);
            bytes = std::move(larger);
            capacity *= 2;
        }
        const ssize_t n = readAt(fd, bytes.get() + filled, capacity - filled, filled);
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return fail(error, "reading the file failed (" + errnoText(error) + ")");
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (filled > largest) return tooLarge(filled);
    result.status = FileRead::Status::Read;
    result.data = std::move(bytes);
    result.size = filled;
    return result;
}

}  // namespace billable
