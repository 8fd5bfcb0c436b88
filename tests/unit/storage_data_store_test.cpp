#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/client.h"
#include "model/invoice.h"
#include "model/project.h"
#include "model/session.h"
#include "storage/data_store.h"
#include "support/record_setup.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

// 2026-12-11 10:00:00 UTC.
constexpr Date kNow = 818676000.0;

class DataStoreTest : public ::testing::Test, protected test::RecordSetUp {
protected:
    DataStoreTest() : RecordSetUp(kNow) {}
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    std::string folder = dir + "/Deziriri_RIR";
    DataStore store{folder, ctx, clock, log};

    ClientList clients{Client::create(ctx)};
    ProjectList projects{Project::create(ctx)};
    SessionList sessions{Session::create(ctx)};
    InvoiceList invoices{Invoice::create(ctx)};

    std::string file(int kind) const { return folder + "/" + dataFileName(kind); }
    // Hands one list over and tells what came of its write (nothing written: a report of
    // success with no path).
    template <class R>
    SaveReport save(const std::vector<std::shared_ptr<R>>& list) {
        store.save(list);
        std::vector<SaveReport> reports = store.takeFinishedSaves();
        return reports.empty() ? SaveReport{} : reports.back();
    }
    // Saves the four lists as a save of all of them does; true when all four were saved.
    bool saveAll() {
        bool saved = save(clients).saved;
        saved = save(projects).saved && saved;
        saved = save(sessions).saved && saved;
        saved = save(invoices).saved && saved;
        return saved;
    }
    static ino_t inodeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // Every write of the folder fails while a file stands in its place.
    void blockFolder() {
        fs::remove_all(folder);
        test::writeFile(folder, "not a folder");
    }
};

// A list is written when it changed or its file is not the one written; what came of each save
// is in its report, and the lists a save could not write stay unsaved.
TEST_F(DataStoreTest, WritesWhatChangedAndReportsAFileChangedBehindItsBack) {
    EXPECT_TRUE(store.hasUnsavedChanges());
    ASSERT_TRUE(saveAll());
    EXPECT_FALSE(store.hasUnsavedChanges());
    const ino_t clientsFile = inodeOf(file(kClientsKind));
    const ino_t sessionsFile = inodeOf(file(kSessionsKind));

    sessions[0]->setTxtNotes("changed");
    EXPECT_TRUE(store.hasUnsavedChanges());
    const std::string theirs = "another program's clients";
    test::writeFile(file(kClientsKind), theirs);
    const SaveReport clientsSaved = save(clients);
    const SaveReport sessionsSaved = save(sessions);
    EXPECT_FALSE(store.hasUnsavedChanges());

    EXPECT_TRUE(clientsSaved.saved);
    EXPECT_EQ(clientsSaved.path, file(kClientsKind));
    ASSERT_TRUE(clientsSaved.changedAside);
    EXPECT_EQ(*clientsSaved.changedAside, file(kClientsKind) + ".changed-20261211-100000");
    EXPECT_EQ(test::readFile(*clientsSaved.changedAside), theirs);
    EXPECT_NE(inodeOf(file(kClientsKind)), clientsFile);
    EXPECT_NE(test::readFile(file(kClientsKind)), theirs);
    EXPECT_EQ(log.count("File changed on disk, kept aside: " + *clientsSaved.changedAside), 1);

    EXPECT_NE(inodeOf(file(kSessionsKind)), sessionsFile);
    EXPECT_FALSE(sessionsSaved.changedAside || sessionsSaved.backupFailure ||
                 sessionsSaved.failure);

    // Nothing changed since: nothing written.
    const ino_t written = inodeOf(file(kSessionsKind));
    ASSERT_TRUE(saveAll());
    EXPECT_EQ(inodeOf(file(kSessionsKind)), written);
}

// The first failure of a run of failed saves is to be told, the others not; the run ends with a
// save in which every list was saved. The failures of the latest save are kept until the next.
TEST_F(DataStoreTest, AFailureIsToBeToldOnceARun) {
    ASSERT_TRUE(saveAll());
    blockFolder();
    clients[0]->setCity("Galway");
    projects[0]->setProjectName("Roof");

    const SaveReport first = save(clients);
    const SaveReport second = save(projects);
    EXPECT_FALSE(first.saved);
    ASSERT_TRUE(first.failure);
    EXPECT_NE(first.failure->find(file(kClientsKind)), std::string::npos) << *first.failure;
    EXPECT_FALSE(second.saved);
    EXPECT_FALSE(second.failure);
    ASSERT_EQ(store.failuresOfLastSave().size(), 2u);
    EXPECT_EQ(store.failuresOfLastSave()[0], *first.failure);
    EXPECT_EQ(log.countPrefix("File not saved: "), 2);
    EXPECT_TRUE(store.hasUnsavedChanges());

    EXPECT_FALSE(save(clients).failure);  // the same run
    // Both files are still failing.
    EXPECT_EQ(store.failuresOfLastSave().size(), 2u);

    fs::remove(folder);
    ASSERT_TRUE(saveAll());
    EXPECT_TRUE(store.failuresOfLastSave().empty());
    EXPECT_FALSE(store.hasUnsavedChanges());

    blockFolder();
    clients[0]->setCity("Cork");
    EXPECT_TRUE(save(clients).failure);  // a new run
}

// A backup that cannot be made does not stop the save; the first such failure is to be told,
// and every one is logged.
TEST_F(DataStoreTest, AFailedBackupIsToBeToldOnce) {
    ASSERT_TRUE(saveAll());  // no file was there to back up
    test::writeFile(folder + "/backups", "not a folder");
    clients[0]->setCity("Galway");
    const SaveReport first = save(clients);
    clients[0]->setCity("Cork");
    const SaveReport second = save(clients);
    EXPECT_TRUE(first.saved && second.saved);
    ASSERT_TRUE(first.backupFailure);
    EXPECT_NE(first.backupFailure->find(folder + "/backups"), std::string::npos)
        << *first.backupFailure;
    EXPECT_FALSE(second.backupFailure);
    EXPECT_EQ(log.countPrefix("Backup not made: "), 2);
}

// A file that could not be read is told once; without a copy aside it is never written over,
// until the user has moved it away. A list that could not be loaded keeps what it held.
TEST_F(DataStoreTest, AnUnreadableFileWithoutACopyIsLeftUntouched) {
    fs::create_directories(file(kClientsKind));  // a folder: unreadable, and not copied
    test::writeFile(file(kProjectsKind), "bplist00 not an archive");
    EXPECT_FALSE(store.load(clients));
    EXPECT_FALSE(store.load(projects));
    EXPECT_TRUE(store.load(sessions));  // missing: an empty list
    EXPECT_TRUE(sessions.empty());
    EXPECT_EQ(clients.size(), 1u);
    EXPECT_EQ(projects.size(), 1u);

    const std::vector<UnreadableFile> unreadable = store.takeUnreadableFiles();
    ASSERT_EQ(unreadable.size(), 2u);
    EXPECT_EQ(unreadable[0].path, file(kClientsKind));
    EXPECT_FALSE(unreadable[0].asidePath);
    EXPECT_EQ(unreadable[1].path, file(kProjectsKind));
    ASSERT_TRUE(unreadable[1].asidePath);
    EXPECT_EQ(test::readFile(*unreadable[1].asidePath), "bplist00 not an archive");
    EXPECT_TRUE(store.takeUnreadableFiles().empty());

    EXPECT_FALSE(saveAll());
    EXPECT_TRUE(fs::is_directory(file(kClientsKind)));
    ASSERT_EQ(store.failuresOfLastSave().size(), 1u);
    EXPECT_EQ(store.failuresOfLastSave()[0],
              "The file " + file(kClientsKind) +
                  " could not be read at start-up and could not be copied aside, so Billable "
                  "leaves it untouched.");
    EXPECT_NE(test::readFile(file(kProjectsKind)), "bplist00 not an archive");

    fs::remove(file(kClientsKind));
    EXPECT_TRUE(saveAll());
    EXPECT_TRUE(fs::is_regular_file(file(kClientsKind)));
}

}  // namespace
}  // namespace billable
