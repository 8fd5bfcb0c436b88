#pragma once

// A small disk for tests: as root, a tmpfs of 1 MB mounted at a folder (remounted read-only on
// demand); otherwise the file-size limit (RLIMIT_FSIZE) makes every write fail as a full disk
// would, and a folder without write permission stands in for a read-only disk.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace billable::test {

// A small disk at `folder` that a test can fill, empty again and make read-only.
class SmallDisk {
public:
    enum class Kind { Tmpfs, FileSizeLimit };

    explicit SmallDisk(std::string folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        if (::geteuid() == 0 &&
            ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0) {
            kind_ = Kind::Tmpfs;
            mounted_ = true;
            return;
        }
        mountError_ = std::strerror(errno);
        if (::getrlimit(RLIMIT_FSIZE, &saved_) == 0) {
            kind_ = Kind::FileSizeLimit;
            usable_ = true;
            oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        }
    }
    ~SmallDisk() {
        empty();
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        if (kind_ == Kind::FileSizeLimit && usable_) std::signal(SIGXFSZ, oldHandler_);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why the test cannot run here; empty when it can.
    std::string unusable() const {
        return mounted_ || usable_
                   ? std::string()
                   : "neither a tmpfs (" + mountError_ + ") nor a file-size limit can be set up";
    }
    Kind kind() const { return kind_; }

    // Fills the disk until not one more byte fits; false when it would not fill.
    bool fill() {
        if (kind_ == Kind::FileSizeLimit) {
            rlimit none = saved_;
            none.rlim_cur = 0;
            return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        }
        std::ofstream filler(folder_ + "/filler", std::ios::binary | std::ios::app);
        for (const std::size_t piece : {std::size_t{65536}, std::size_t{4096}, std::size_t{1}}) {
            const std::string bytes(piece, 'f');
            while (filler.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) &&
                   filler.flush()) {
            }
            filler.clear();
        }
        filler.close();
        std::ofstream probe(folder_ + "/probe", std::ios::binary);
        probe << "x";
        probe.flush();
        const bool full = !probe.good();
        probe.close();
        std::error_code ec;
        std::filesystem::remove(folder_ + "/probe", ec);
        return full;
    }
    void empty() {
        if (kind_ == Kind::FileSizeLimit) {
            if (usable_) ::setrlimit(RLIMIT_FSIZE, &saved_);
            return;
        }
        std::error_code ec;
        std::filesystem::remove(folder_ + "/filler", ec);
    }
    // Read-only: the whole disk remounted, or (without root) `folder` made unwritable. False
    // when neither is possible here.
    bool makeReadOnly(const std::string& folder) {
        if (mounted_)
            return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (::geteuid() == 0) return false;  // root writes into unwritable folders
        readOnlyFolder_ = folder;
        return ::chmod(folder.c_str(), 0555) == 0;
    }
    bool makeWritable() {
        if (mounted_) return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT, "size=1m") == 0;
        return readOnlyFolder_.empty() || ::chmod(readOnlyFolder_.c_str(), 0755) == 0;
    }

private:
    std::string folder_;
    Kind kind_ = Kind::FileSizeLimit;
    bool mounted_ = false;
    bool usable_ = false;
    std::string mountError_;
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
    std::string readOnlyFolder_;
};

}  // namespace billable::test
