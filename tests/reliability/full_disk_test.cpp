// A data folder on a disk that fills up, and on one that turns read-only: full already at
// start-up, full between two saves, full at quit. Every time the old files stay byte for byte,
// the user is told, the data stays in memory and reaches the disk once there is room again.
//
// The disk is a SmallDisk: a tmpfs of 1 MB as root, the file-size limit otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "reliability/small_disk.h"
#include "storage/data_folder_lock.h"
#include "storage/list_journal.h"
#include "support/headless/headless_app.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

using test::text;

class FullDisk : public testing::Test {
protected:
    void SetUp() override {
        if (!disk.unusable().empty()) GTEST_SKIP() << disk.unusable();
    }

    std::string root = test::makeTempDirForCurrentTest() + "/disk";
    test::SmallDisk disk{root};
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

    ASSERT_TRUE(disk.fill());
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

// A disk without one free byte cannot take the folder's lock: the start says the disk is full
// (the lock is taken before anything else is done), whether the folder was there or not.
TEST_F(FullDisk, AStartOnAFullDiskSaysTheDiskIsFull) {
    if (disk.kind() != test::SmallDisk::Kind::Tmpfs)
        GTEST_SKIP() << "the file-size limit is no full disk to the folder's lock (needs root)";
    const std::string fresh = root + "/fresh/Deziriri_RIR";
    ASSERT_TRUE(ensureFolder(app->dataFolder()).ok);
    ASSERT_TRUE(disk.fill());
    for (const std::string& folder : {app->dataFolder(), fresh}) {
        const DataFolderLock::Attempt attempt = DataFolderLock::acquire(folder);
        EXPECT_FALSE(attempt.lock);
        EXPECT_FALSE(attempt.heldByAnother);
        EXPECT_NE(attempt.error.find("is full"), std::string::npos) << attempt.error;
        EXPECT_NE(attempt.error.find(folder), std::string::npos) << attempt.error;
        EXPECT_EQ(attempt.error.find("cannot be locked"), std::string::npos) << attempt.error;
        if (fs::exists(folder)) {
            EXPECT_TRUE(fs::is_empty(folder)) << "the attempt leaves nothing behind";
        }
    }
    disk.empty();
    EXPECT_TRUE(DataFolderLock::acquire(app->dataFolder()).lock);
}

TEST_F(FullDisk, FillingUpBetweenTwoSaves) {
    appController& c = app->start();
    addClient("First");
    saveAll();
    const std::vector<std::string> before = filesOnDisk();
    EXPECT_TRUE(app->notices.shown().empty());
    app->log.clear();

    ASSERT_TRUE(disk.fill());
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
    ASSERT_TRUE(disk.fill());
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
    ASSERT_TRUE(disk.fill());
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
    ASSERT_TRUE(disk.makeWritable());
    saveAll();
    EXPECT_EQ(companiesAfterARestart(), (std::vector<std::string>{"First", "Second"}));
}

// An entry that does not fit leaves no part of itself: the journal holds what it held, and takes
// the next entry once there is room again.
TEST(FullDiskJournal, AnEntryThatDoesNotFitLeavesTheJournalAsItWas) {
    const std::string root = test::makeTempDirForCurrentTest() + "/disk";
    test::SmallDisk disk{root};
    if (!disk.unusable().empty()) GTEST_SKIP() << disk.unusable();
    const std::string path = root + "/sessions.journal";
    ListJournal journal(path);
    ASSERT_TRUE(journal.start(FileStamp{1, 2, 3, 4}, "one").ok);
    ASSERT_TRUE(journal.append("two").ok);
    const std::string before = test::readFile(path);

    ASSERT_TRUE(disk.fill());
    // Larger than the room left in the file's last block: part of it is written before the disk
    // says it is full.
    const IoResult r = journal.append(std::string(20000, 'x'));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    if (disk.kind() == test::SmallDisk::Kind::Tmpfs) {
        EXPECT_NE(r.error.find("the disk is full"), std::string::npos) << r.error;
    }
    EXPECT_EQ(test::readFile(path), before);
    EXPECT_TRUE(journal.isOpen());

    disk.empty();
    ASSERT_TRUE(journal.append("three").ok);
    const JournalRead read = readJournal(path);
    EXPECT_EQ(read.entries, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(read.tornBytes, 0u);
}

}  // namespace
}  // namespace billable
