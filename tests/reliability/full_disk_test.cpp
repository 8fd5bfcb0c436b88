// A data folder on a disk that fills up, and on one that turns read-only: full already at
// start-up, full between two saves, full at quit. Every time the old files stay byte for byte,
// the user is told, the data stays in memory and reaches the disk once there is room again.
//
// As root the disk is a tmpfs of 1 MB mounted for the test (and remounted read-only); otherwise
// the file-size limit (RLIMIT_FSIZE) makes every write fail as a full disk would, and a folder
// without write permission stands in for a read-only disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/headless/headless_app.h"
#include "unit/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

using test::text;

// A small disk at `folder` that the test can fill, empty again and make read-only.
class SmallDisk {
public:
    enum class Kind { Tmpfs, FileSizeLimit };

    explicit SmallDisk(std::string folder) : folder_(std::move(folder)) {
        fs::create_directories(folder_);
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

    // Fills the disk until not one more byte fits.
    void fill() {
        if (kind_ == Kind::FileSizeLimit) {
            rlimit none = saved_;
            none.rlim_cur = 0;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
            return;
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
        EXPECT_FALSE(probe.good()) << "the disk is not full";
        fs::remove(folder_ + "/probe");
    }
    void empty() {
        if (kind_ == Kind::FileSizeLimit) {
            if (usable_) ::setrlimit(RLIMIT_FSIZE, &saved_);
            return;
        }
        std::error_code ec;
        fs::remove(folder_ + "/filler", ec);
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
    void makeWritable() {
        if (mounted_) {
            ASSERT_EQ(::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT, "size=1m"), 0);
        } else if (!readOnlyFolder_.empty()) {
            ::chmod(readOnlyFolder_.c_str(), 0755);
        }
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

class FullDisk : public testing::Test {
protected:
    void SetUp() override {
        if (!disk.unusable().empty()) GTEST_SKIP() << disk.unusable();
    }

    std::string root = test::makeTempDirForCurrentTest() + "/disk";
    SmallDisk disk{root};
    std::unique_ptr<HeadlessApp> app = std::make_unique<HeadlessApp>(root);

    void saveAll() { app->notifications.post(kDataAddedNotification, &app->controller()); }
    void addClient(const std::string& company) {
        app->controller().addClient();
        app->controller().arrClients().back()->setCompanyName(company);
    }
    std::vector<std::string> filesOnDisk() {
        std::vector<std::string> bytes;
        for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
            bytes.push_back(test::readFile(app->dataFile(kind)));
        return bytes;
    }
    std::vector<std::string> companiesAfterARestart() {
        app = std::make_unique<HeadlessApp>(root);
        std::vector<std::string> companies;
        for (const ClientPtr& client : app->start().arrClients())
            companies.push_back(client->company().value_or("(absent)"));
        return companies;
    }
    std::vector<std::string> temporaryFiles() {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(app->dataFolder()))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                names.push_back(entry.path().string());
        return names;
    }
    // The one notice of a failed save, naming the file it could not write.
    void expectOneFailedSaveNotice() {
        ASSERT_EQ(app->notices.shown().size(), 1u);
        EXPECT_EQ(app->notices.shown()[0].title, text("saveFailed"));
        EXPECT_NE(app->notices.shown()[0].message.find(app->dataFile(kClientsKind)),
                  std::string::npos)
            << app->notices.shown()[0].message;
    }
};

TEST_F(FullDisk, FullAtStartUp) {
    app->start();
    addClient("Before");
    saveAll();
    app->stop();
    const std::vector<std::string> before = filesOnDisk();

    disk.fill();
    appController& c = app->start();  // reading needs no room
    c.windowDidShow();
    EXPECT_TRUE(app->notices.shown().empty());
    ASSERT_EQ(c.arrClients().size(), 1u);
    addClient("While full");  // the row count that follows saves
    expectOneFailedSaveNotice();
    EXPECT_EQ(filesOnDisk(), before);
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_EQ(c.arrClients().size(), 2u);  // still in memory

    disk.empty();
    saveAll();
    EXPECT_EQ(app->notices.shown().size(), 1u);
    EXPECT_EQ(companiesAfterARestart(), (std::vector<std::string>{"Before", "While full"}));
}

TEST_F(FullDisk, FillingUpBetweenTwoSaves) {
    appController& c = app->start();
    addClient("First");
    saveAll();
    const std::vector<std::string> before = filesOnDisk();
    EXPECT_TRUE(app->notices.shown().empty());
    app->log.clear();

    disk.fill();
    addClient("Second");
    saveAll();  // a run of failures is told once
    expectOneFailedSaveNotice();
    EXPECT_EQ(filesOnDisk(), before);
    EXPECT_TRUE(temporaryFiles().empty());
    // The clients file failed twice (the unchanged files had nothing to write).
    EXPECT_EQ(app->log.countPrefix("File not saved"), 2);

    disk.empty();
    saveAll();
    EXPECT_EQ(c.arrClients().size(), 2u);
    EXPECT_EQ(companiesAfterARestart(), (std::vector<std::string>{"First", "Second"}));
}

// Quitting with a full disk asks Retry / Quit Anyway; after room is made, Retry saves.
TEST_F(FullDisk, FullAtQuit) {
    app->start();
    addClient("First");
    saveAll();
    const std::vector<std::string> before = filesOnDisk();
    disk.fill();
    addClient("Typed just before quitting");
    const std::size_t notices = app->notices.shown().size();

    app->terminate();
    EXPECT_EQ(filesOnDisk(), before);
    disk.empty();                // the user makes room while the alert shows ...
    app->alerts.queueAnswer(1);  // ... and chooses Retry
    ASSERT_TRUE(app->controller().retryFailedSaveBeforeQuitting());
    ASSERT_EQ(app->alerts.shown().size(), 1u);
    EXPECT_EQ(app->alerts.shown()[0].title, text("quitSaveFailed"));
    EXPECT_NE(app->alerts.shown()[0].message.find(app->dataFile(kClientsKind)), std::string::npos);
    app->terminate();
    EXPECT_FALSE(app->controller().retryFailedSaveBeforeQuitting());
    EXPECT_EQ(app->alerts.shown().size(), 1u);
    EXPECT_EQ(app->notices.shown().size(), notices);  // no notice for a window about to go
    EXPECT_EQ(companiesAfterARestart(),
              (std::vector<std::string>{"First", "Typed just before quitting"}));
}

TEST_F(FullDisk, QuitAnywayLeavesTheOldFilesWhole) {
    app->start();
    addClient("Kept");
    saveAll();
    const std::vector<std::string> before = filesOnDisk();
    disk.fill();
    addClient("Lost by choice");
    app->terminate();
    app->alerts.queueAnswer(0);  // Quit Anyway
    EXPECT_FALSE(app->controller().retryFailedSaveBeforeQuitting());
    app->stop();
    disk.empty();
    EXPECT_EQ(filesOnDisk(), before);
    EXPECT_EQ(companiesAfterARestart(), std::vector<std::string>{"Kept"});
}

TEST_F(FullDisk, ReadOnlyDataFolder) {
    appController& c = app->start();
    addClient("First");
    saveAll();
    const std::vector<std::string> before = filesOnDisk();
    if (!disk.makeReadOnly(app->dataFolder()))
        GTEST_SKIP() << "no read-only folder can be made here (root without a tmpfs)";
    addClient("Second");
    expectOneFailedSaveNotice();
    EXPECT_EQ(filesOnDisk(), before);
    EXPECT_EQ(c.arrClients().size(), 2u);
    disk.makeWritable();
    saveAll();
    EXPECT_EQ(companiesAfterARestart(), (std::vector<std::string>{"First", "Second"}));
}

}  // namespace
}  // namespace billable
