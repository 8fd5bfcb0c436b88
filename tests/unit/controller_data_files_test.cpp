#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/strings_table.h"
#include "storage/atomic_file.h"
#include "storage/billing_file.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

using test::text;

class ControllerDataFiles : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};

    void saveAll() { app.notifications.post(kDataAddedNotification, &app.controller()); }
    // Replaces the data folder by a plain file, so that every write fails.
    void blockDataFolder() {
        fs::remove_all(app.dataFolder());
        test::writeFile(app.dataFolder(), "not a folder");
    }
    void unblockDataFolder() { fs::remove(app.dataFolder()); }
};

TEST_F(ControllerDataFiles, FirstStartCreatesTheFolderAndTheFirstRowCountWritesFourEmptyLists) {
    ASSERT_FALSE(fs::exists(app.dataFolder()));
    appController& c = app.start();
    EXPECT_TRUE(fs::is_directory(app.dataFolder()));  // with its missing parents
    EXPECT_TRUE(c.arrClients().empty() && c.arrProjects().empty() && c.storedSessions().empty() &&
                c.arrInvoices().empty());
    EXPECT_EQ(app.log.countPrefix("main: Caught"), 0);
    EXPECT_FALSE(fs::exists(app.dataFile(kClientsKind)));  // nothing saved during start-up

    c.numberOfRowsInTableView(app.clientsView);
    for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
        EXPECT_TRUE(fs::exists(app.dataFile(kind))) << kind;
    EXPECT_FALSE(fs::exists(app.dataFile(kProfilesKind)));
}

TEST_F(ControllerDataFiles, ListsComeBackAfterARestartWithTheAllSessionsListRebuilt) {
    appController& c = app.start();
    c.addClient();
    app.clientsView.selectRow(0);
    c.addProject();
    app.projectsView.selectRow(0);
    c.addSession();
    c.addSession();
    app.sessionsView.selectRow(1);
    c.clearSessions();  // a session of this run removed from the sessions tab only is still stored
    const std::string firstID = *c.storedSessions()[0]->sessionID();
    app.terminate();
    app.stop();

    appController& again = app.start();
    EXPECT_EQ(again.arrClients().size(), 1u);
    EXPECT_EQ(again.arrProjects().size(), 1u);
    ASSERT_EQ(again.storedSessions().size(), 2u);
    EXPECT_EQ(again.storedSessions()[0]->sessionID(), firstID);
    EXPECT_TRUE(again.arrSessions().empty());
    EXPECT_EQ(again.selSessions(), again.storedSessions());
    EXPECT_NE(&again.selSessions(), &again.storedSessions());
    // Totals are computed at start-up.
    EXPECT_EQ(again.arrProjects()[0]->totalTime(), "0:0:0");
}

TEST_F(ControllerDataFiles, ARunOfFailedSavesIsReportedOnceAndEndsWithTheNextFullSave) {
    appController& c = app.start();
    c.addClient();
    saveAll();
    blockDataFolder();

    app.log.clear();
    saveAll();
    saveAll();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, text("saveFailed"));
    EXPECT_NE(app.notices.shown()[0].message.find(app.dataFolder()), std::string::npos)
        << app.notices.shown()[0].message;
    EXPECT_EQ(app.log.countPrefix("File Saved"), 0);  // no failed write is reported as saved
    // The four lists and the billing file, at each of the two saves.
    EXPECT_EQ(app.log.countPrefix("File not saved"), 10);
    EXPECT_EQ(c.arrClients().size(), 1u);  // the data stays in memory

    unblockDataFolder();
    app.log.clear();
    saveAll();
    EXPECT_EQ(app.log.count("File Saved, saved Sessions = 0"), 4);
    EXPECT_TRUE(fs::exists(app.dataFile(kClientsKind)));
    EXPECT_EQ(app.notices.shown().size(), 1u);

    // A new run of failures is reported again.
    blockDataFolder();
    saveAll();
    EXPECT_EQ(app.notices.shown().size(), 2u);
}

TEST_F(ControllerDataFiles, AnUnreadableFileIsReportedAfterTheWindowShowsAndTheOthersLoad) {
    {
        appController& c = app.start();
        c.addClient();
        app.clientsView.selectRow(0);
        c.addProject();
        app.terminate();
        app.stop();
    }
    const std::string garbage = "bplist00 this is not an archive";
    test::writeFile(app.dataFile(kClientsKind), garbage);

    appController& c = app.start();
    EXPECT_TRUE(c.arrClients().empty());
    EXPECT_EQ(c.arrProjects().size(), 1u);
    EXPECT_EQ(app.log.countPrefix("main: Caught"), 1);
    EXPECT_TRUE(app.notices.shown().empty());

    c.windowDidShow();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    const NoticeRecord& notice = app.notices.shown()[0];
    EXPECT_EQ(notice.title, text("unreadableFile"));
    EXPECT_NE(notice.message.find(app.dataFile(kClientsKind)), std::string::npos);
    std::string aside;
    for (const auto& entry : fs::directory_iterator(app.dataFolder()))
        if (entry.path().filename().string().starts_with("clients.hvd.unreadable-"))
            aside = entry.path().string();
    ASSERT_FALSE(aside.empty());
    EXPECT_NE(notice.message.find(aside), std::string::npos) << notice.message;
    EXPECT_EQ(test::readFile(aside), garbage);

    c.windowDidShow();
    EXPECT_EQ(app.notices.shown().size(), 1u);
    // The next save writes the (empty) list; the copy keeps the original bytes.
    saveAll();
    EXPECT_NE(test::readFile(app.dataFile(kClientsKind)), garbage);
    EXPECT_EQ(test::readFile(aside), garbage);
}

// One damaged byte in the root key ("sessions" read as "sessionr") leaves a file that parses but
// holds no list of sessions: it starts empty, as the loader says, but the file is kept aside and
// the user told before any save replaces it.
TEST_F(ControllerDataFiles, ADamagedRootKeyIsKeptAsideAndReported) {
    {
        appController& c = app.start();
        c.addClient();
        app.clientsView.selectRow(0);
        c.addProject();
        app.projectsView.selectRow(0);
        for (int i = 0; i < 3; ++i) c.addSession();
        app.terminate();
        app.stop();
    }
    std::string bytes = test::readFile(app.dataFile(kSessionsKind));
    const std::size_t key = bytes.find("sessions");
    ASSERT_NE(key, std::string::npos);
    bytes[key + 7] = 'r';
    test::writeFile(app.dataFile(kSessionsKind), bytes);

    appController& c = app.start();
    EXPECT_TRUE(c.storedSessions().empty());
    c.windowDidShow();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_NE(app.notices.shown()[0].message.find(app.dataFile(kSessionsKind)), std::string::npos);
    saveAll();
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(app.dataFolder()))
        if (entry.path().filename().string().starts_with("sessions.hvd.unreadable-"))
            kept = test::readFile(entry.path().string()) == bytes;
    EXPECT_TRUE(kept);
}

// Something that could be neither read nor copied aside at start-up (a pipe in place of the
// file) holds whatever it holds only there: no save replaces it, each says so, and once it is
// moved away the list is saved again.
TEST_F(ControllerDataFiles, AFileNeitherReadNorCopiedAsideIsNeverSavedOver) {
    fs::create_directories(app.dataFolder());
    const std::string pipe = app.dataFile(kSessionsKind);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    appController& c = app.start();
    c.windowDidShow();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, text("unreadableFile"));

    c.addClient();
    app.clientsView.selectRow(0);
    c.addProject();
    app.projectsView.selectRow(0);
    c.addSession();
    saveAll();
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::exists(app.dataFile(kClientsKind)));
    EXPECT_GE(app.log.countPrefix("File not saved: The file " + pipe), 1);
    ASSERT_GE(app.notices.shown().size(), 2u);
    EXPECT_EQ(app.notices.shown().back().title, text("saveFailed"));
    EXPECT_NE(app.notices.shown().back().message.find(pipe), std::string::npos);

    fs::remove(pipe);
    saveAll();
    app.stop();
    EXPECT_EQ(app.start().storedSessions().size(), 1u);
}

// Quitting with a save that fails asks at once, naming the file and the reason, and tries again
// for as long as the user chooses Retry.
TEST_F(ControllerDataFiles, AFailedSaveAtQuitIsAskedAboutBeforeQuitting) {
    appController& c = app.start();
    c.addClient();
    saveAll();
    blockDataFolder();
    c.addClient();  // its save fails, and says so

    const std::size_t notices = app.notices.shown().size();
    app.terminate();
    EXPECT_EQ(app.notices.shown().size(), notices);  // no notice for a window about to go
    app.alerts.queueAnswer(1);                       // Retry
    EXPECT_TRUE(c.retryFailedSaveBeforeQuitting());
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    const AlertRecord& alert = app.alerts.shown()[0];
    EXPECT_EQ(alert.title, text("quitSaveFailed"));
    EXPECT_NE(alert.message.find(app.dataFile(kClientsKind)), std::string::npos) << alert.message;
    EXPECT_EQ(alert.first, text("sRetry"));
    EXPECT_EQ(alert.second, text("sQuitAnyway"));

    app.terminate();
    app.alerts.queueAnswer(0);  // Quit Anyway
    EXPECT_FALSE(c.retryFailedSaveBeforeQuitting());

    unblockDataFolder();
    app.terminate();
    EXPECT_FALSE(c.retryFailedSaveBeforeQuitting());
    EXPECT_EQ(app.alerts.shown().size(), 2u);  // nothing to ask once it worked
    app.stop();
    EXPECT_EQ(app.start().arrClients().size(), 2u);
}

// A day of work logs its lines as information only (shown with --verbose); what went wrong is a
// warning, which the application always writes.
TEST_F(ControllerDataFiles, ADayOfWorkLogsNoWarningAndAFailedSaveDoes) {
    appController& c = app.start();
    c.addClient();
    app.clientsView.selectRow(0);
    c.addProject();
    app.projectsView.selectRow(0);
    c.addSession();
    app.sessionsView.selectRow(0);
    c.startClockTimer();
    app.clock.advance(600);
    c.startClockTimer();
    app.projectsView.selectRow(0);
    c.addInvoice();
    app.selectTab(Tab::AllSessions);
    saveAll();
    EXPECT_GT(app.log.countPrefix("File Saved, saved Sessions = "), 0);
    EXPECT_GT(app.log.countPrefix("date format is = "), 0);
    EXPECT_EQ(app.log.warnings(), std::vector<std::string>{});

    blockDataFolder();
    c.addClient();
    saveAll();
    ASSERT_FALSE(app.log.warnings().empty());
    for (const std::string& line : app.log.warnings())
        EXPECT_EQ(line.rfind("File not saved: ", 0), 0u) << line;
    unblockDataFolder();
}

// A file read whole at start-up holds its list: the start, its row counts, an idle save and the
// quit leave it alone (the same file, and no backup taken on a new day) until its list changes.
TEST_F(ControllerDataFiles, AFileReadWholeIsWrittenAgainOnlyOnceItsListChanges) {
    appController& first = app.start();
    first.addClient();
    app.clientsView.selectRow(0);
    first.addProject();
    app.projectsView.selectRow(0);
    first.addSession();
    app.projectsView.selectRow(0);
    first.addInvoice();
    app.terminate();
    app.stop();
    std::vector<std::string> files;
    for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
        files.push_back(app.dataFile(kind));
    files.push_back(app.dataFolder() + "/" + kBillingFileName);
    const auto stamps = [&] {
        std::vector<std::optional<FileStamp>> all;
        for (const std::string& path : files) all.push_back(FileStamp::of(path));
        return all;
    };
    const auto backups = [&] {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(app.dataFolder() + "/backups", ec))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::vector<std::optional<FileStamp>> written = stamps();
    for (const auto& stamp : written) ASSERT_TRUE(stamp);
    std::set<std::string> keptBackups = backups();

    app.clock.advance(86400);  // a new day: a replacement would keep a backup
    appController& second = app.start();
    for (HeadlessTableView* view :
         {&app.clientsView, &app.projectsView, &app.allSessionsView, &app.invoicesView})
        second.numberOfRowsInTableView(*view);
    EXPECT_FALSE(second.hasUnsavedChanges());
    second.idleSave();
    app.terminate();
    app.stop();
    EXPECT_EQ(stamps(), written);
    EXPECT_EQ(backups(), keptBackups);

    appController& third = app.start();
    app.selectTab(Tab::Clients);
    third.setObjectValueForTableColumn(app.clientsView, Value::text("Acme"), TableColumn{"company"},
                                       0);
    saveAll();
    const std::vector<std::optional<FileStamp>> now = stamps();
    EXPECT_NE(now[0], written[0]);
    for (std::size_t i = 1; i < files.size(); ++i) EXPECT_EQ(now[i], written[i]) << files[i];
    keptBackups.insert("clients.hvd.2026-12-12");
    EXPECT_EQ(backups(), keptBackups);
    EXPECT_EQ(app.start().arrClients()[0]->company(), OptText("Acme"));
}

// Files laid out by another archiver are read whole like ours, and left as they are while their
// lists do not change; the projects' totals, worked out afresh at start-up, differ from the ones
// stored, so that file is written.
TEST_F(ControllerDataFiles, FilesOfAnotherArchiverAreNotRewrittenUnchanged) {
    ASSERT_TRUE(fs::create_directories(app.dataFolder()));
    for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
        fs::copy_file(fs::path(BILLABLE_FIXTURES_DIR) / "saved" / dataFileName(kind),
                      app.dataFile(kind));
    std::vector<std::string> before;
    for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
        before.push_back(test::readFile(app.dataFile(kind)));
    appController& c = app.start();
    ASSERT_FALSE(c.storedSessions().empty());
    saveAll();
    app.terminate();
    for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
        EXPECT_EQ(test::readFile(app.dataFile(kind)) == before[kind], kind != kProjectsKind)
            << dataFileName(kind);
}

// A data file replaced behind the application's back (a sync tool restoring an old copy, a
// second window) is kept aside, byte for byte, and the user told, before the next save.
TEST_F(ControllerDataFiles, AFileChangedOnDiskIsKeptAsideBeforeTheNextSave) {
    appController& c = app.start();
    c.addClient();
    saveAll();
    const std::string theirs = test::readFile(app.dataFile(kClientsKind)) + "their edit";
    test::writeFile(app.dataFile(kClientsKind), theirs);
    saveAll();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, text("fileChanged"));
    const std::string aside = app.dataFile(kClientsKind) + ".changed-20261211-100000";
    EXPECT_EQ(app.notices.shown()[0].message,
              "The file " + app.dataFile(kClientsKind) +
                  " was changed on disk since Billable read it. Billable kept that version at " +
                  aside + " and saved your current data over it.");
    EXPECT_EQ(test::readFile(aside), theirs);
    EXPECT_NE(test::readFile(app.dataFile(kClientsKind)), theirs);
    saveAll();
    EXPECT_EQ(app.notices.shown().size(), 1u);

    // The previous version of the day's first replacement is kept among the backups.
    app.clock.advance(86400);
    const std::string yesterday = test::readFile(app.dataFile(kClientsKind));
    c.addClient();  // saves
    EXPECT_EQ(test::readFile(app.dataFolder() + "/backups/clients.hvd.2026-12-12"), yesterday);
}

// A daily backup that cannot be made does not stop the save, and the user hears of it once.
TEST_F(ControllerDataFiles, AFailedBackupIsToldOnceWhileTheSavesGoOn) {
    appController& c = app.start();
    c.addClient();
    saveAll();  // the first files: nothing to back up yet
    test::writeFile(app.dataFolder() + "/backups", "not a folder");

    app.log.clear();
    c.addClient();
    saveAll();
    c.addClient();
    saveAll();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, text("backupFailed"));
    const std::string& message = app.notices.shown()[0].message;
    const std::string saved = "Your data was saved to " + app.dataFile(kClientsKind) + ", but ";
    EXPECT_EQ(message.substr(0, saved.size()), saved) << message;
    EXPECT_NE(message.find(app.dataFolder() + "/backups"), std::string::npos) << message;
    EXPECT_EQ(app.log.countPrefix("Backup not made: "), 2);  // tried at each save of the file
    EXPECT_EQ(app.log.countPrefix("File not saved"), 0);
    app.stop();
    EXPECT_EQ(app.start().arrClients().size(), 3u);
}

// Folders and files from before the data was private are tightened at start-up, in one line.
TEST_F(ControllerDataFiles, StartUpMakesOlderFoldersAndFilesPrivate) {
    const std::string settingsFolder = fs::path(app.settingsPath()).parent_path().string();
    fs::create_directories(app.dataFolder());
    fs::create_directories(settingsFolder);
    test::writeFile(app.dataFile(kClientsKind), "");  // an empty file reads as no clients
    test::writeFile(app.settingsPath(), SettingsFile::firstCopy());
    for (const std::string& path : {app.dataFolder(), settingsFolder})
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    for (const std::string& path : {app.dataFile(kClientsKind), app.settingsPath()})
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    app.start();
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(modeOf(app.dataFolder()), 0700u);
    EXPECT_EQ(modeOf(settingsFolder), 0700u);
    EXPECT_EQ(modeOf(app.dataFile(kClientsKind)), 0600u);
    EXPECT_EQ(modeOf(app.settingsPath()), 0600u);
    const std::string line = "Made readable by their owner only: 4 folder(s) and file(s) in " +
                             app.dataFolder() + " and " + settingsFolder;
    EXPECT_EQ(app.log.count(line), 1) << testing::PrintToString(app.log.lines());
    app.stop();
    app.log.clear();
    app.start();
    EXPECT_EQ(app.log.countPrefix("Made readable"), 0);
}

// Which data files a save replaced: each kind whose file has a new identity.
class ChangeTracking : public ControllerDataFiles {
protected:
    void SetUp() override {
        controller = &app.start();
        controller->addClient();
        app.clientsView.selectRow(0);
        controller->addProject();
        app.projectsView.selectRow(0);
        controller->addSession();
        InvoicePtr invoice = Invoice::create(controller->recordContext());
        invoice->setInvoiceNumber("1");
        invoice->setTotalTime("1:0:0");
        controller->setInvoices({invoice});
        saveAll();
        remember();
    }
    void remember() {
        for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
            inodes[kind] = inodeOf(app.dataFile(kind));
    }
    static ino_t inodeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // Whatever the last save wrote or left alone, every file holds its list exactly as a whole
    // encoding gives it, in every build (not only where skipped saves are verified).
    void expectFilesHoldTheirLists(const char* what) {
        const auto expectHolds = [&](int kind, const auto& list) {
            EXPECT_TRUE(test::readFile(app.dataFile(kind)) == encodeRecordList(rootKey(kind), list))
                << dataFileName(kind) << " after " << what;
        };
        expectHolds(kClientsKind, controller->arrClients());
        expectHolds(kProjectsKind, controller->arrProjects());
        expectHolds(kSessionsKind, controller->storedSessions());
        expectHolds(kInvoicesKind, controller->arrInvoices());
    }
    // The kinds the last save wrote.
    std::set<int> written() {
        std::set<int> kinds;
        for (int kind = kClientsKind; kind <= kInvoicesKind; ++kind)
            if (inodeOf(app.dataFile(kind)) != inodes[kind]) kinds.insert(kind);
        remember();
        return kinds;
    }
    appController* controller = nullptr;
    std::array<ino_t, 4> inodes{};
};

// Every way a list or a record in it can change reaches its file at the next save, and only its
// file; a save after no change writes nothing at all.
TEST_F(ChangeTracking, ASaveWritesExactlyTheFilesWhoseListsChanged) {
    struct Case {
        const char* what;
        std::function<void(appController&, HeadlessApp&)> change;
        std::set<int> files;
    };
    const Case cases[] = {
        {"nothing", [](appController&, HeadlessApp&) {}, {}},
        {"tabs switched, all-sessions cells asked for",
         [](appController& c, HeadlessApp& a) {
             a.selectTab(Tab::AllSessions);
             c.objectValueForTableColumn(a.allSessionsView, TableColumn{"projectName"}, 0);
             a.selectTab(Tab::Invoices);
             a.selectTab(Tab::Clients);
         },
         {}},
        {"a client's cell edited",
         [](appController& c, HeadlessApp& a) {
             a.selectTab(Tab::Clients);
             c.setObjectValueForTableColumn(a.clientsView, Value::text("Acme"),
                                            TableColumn{"company"}, 0);
         },
         {kClientsKind}},
        {"a cell edited to the value it holds",
         [](appController& c, HeadlessApp& a) {
             a.selectTab(Tab::Clients);
             c.setObjectValueForTableColumn(a.clientsView, Value::text("Acme"),
                                            TableColumn{"company"}, 0);
         },
         {}},
        {"a clock press",
         [](appController& c, HeadlessApp& a) {
             a.selectTab(Tab::Sessions);
             a.sessionsView.selectRow(0);
             a.clock.advance(60);
             c.startClockTimer();
         },
         {kSessionsKind}},
        {"a session's notes by the sheet",
         [](appController& c, HeadlessApp& a) {
             a.selectTab(Tab::Sessions);
             c.raiseNotesWindow();
             a.txtNotesEntry.setString("Notes typed");
             c.endNotesWindow();
         },
         {kSessionsKind}},
        {"a project's total computed anew",
         [](appController& c, HeadlessApp&) {
             c.arrProjects()[0]->setTotalTime("99:0:0");
             c.computeTotalTime();
         },
         {kProjectsKind}},
        {"an invoice's rate",
         [](appController& c, HeadlessApp&) { c.arrInvoices()[0]->setInvoiceRate(50); },
         {kInvoicesKind}},
        {"a client added", [](appController& c, HeadlessApp&) { c.addClient(); }, {kClientsKind}},
        {"a session added",
         [](appController& c, HeadlessApp&) { c.addSession(); },
         {kSessionsKind}},
        {"a stored session deleted",
         [](appController& c, HeadlessApp& a) {
             a.selectTab(Tab::AllSessions);
             a.allSessionsView.selectRow(1);
             c.deleteStoredSession();
         },
         {kSessionsKind}},
        {"a session deleted on the sessions tab",
         [](appController& c, HeadlessApp& a) {
             a.selectTab(Tab::Sessions);
             a.sessionsView.selectRow(0);
             c.deleteSession();
             ASSERT_EQ(c.storedSessions().size(), 0u);
         },
         {kSessionsKind}},
        {"sessions of this run cleared (not stored)",
         [](appController& c, HeadlessApp& a) {
             a.selectTab(Tab::Sessions);
             a.sessionsView.selectRow(0);
             c.clearSessions();
         },
         {}},
        {"the projects replaced by an equal list",
         [](appController& c, HeadlessApp&) { c.setProjects(c.arrProjects()); },
         {}},
    };
    for (const Case& test : cases) {
        test.change(*controller, app);
        saveAll();
        EXPECT_EQ(written(), test.files) << test.what;
        expectFilesHoldTheirLists(test.what);
    }
}

// A file replaced behind the application's back is noticed at the next save, even when nothing
// in its list changed; and a file edited in place with its time stamp put back (which the saves
// cannot tell from their own) is what the verification of the test build stops at.
TEST_F(ChangeTracking, AFileChangedOnDiskIsStillNoticedWhenItsListDidNot) {
    const std::string path = app.dataFile(kProjectsKind);
    const std::string ours = test::readFile(path);
    test::writeFile(path, ours + "x");
    saveAll();
    EXPECT_EQ(written(), std::set<int>{kProjectsKind});
    EXPECT_EQ(test::readFile(path), ours);
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, text("fileChanged"));
}

TEST_F(ChangeTracking, TheTestBuildStopsAtAnUnmarkedListThatDiffersFromItsFile) {
#ifndef BILLABLE_VERIFY_SKIPPED_SAVES
    GTEST_SKIP() << "the check is on in the test build only";
#endif
    const std::string path = app.dataFile(kClientsKind);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string bytes = test::readFile(path);
    const std::size_t at = bytes.find("New Company");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'M';
    {
        std::FILE* f = std::fopen(path.c_str(), "r+b");  // same file, same size
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_DEATH(saveAll(), "escaped the change marks");
}

TEST_F(ControllerDataFiles, KindsOutsideTheFourMainFilesWriteNothing) {
    appController& c = app.start();
    fs::remove_all(app.dataFolder());
    EXPECT_FALSE(c.pathForDataFile(5));
    EXPECT_TRUE(fs::is_directory(app.dataFolder()));  // ensured all the same
    EXPECT_EQ(c.pathForDataFile(kProfilesKind), app.dataFile(kProfilesKind));

    app.log.clear();
    EXPECT_TRUE(c.saveDataToDisk(kProfilesKind));
    EXPECT_TRUE(c.saveDataToDisk(-1));
    EXPECT_EQ(app.log.count("File Saved, saved Sessions = 0"), 2);
    EXPECT_TRUE(fs::is_empty(app.dataFolder()));
}

TEST_F(ControllerDataFiles, HandingASetterTheListItHoldsReloadsNothing) {
    appController& c = app.start();
    c.setProjects({makeProject(c.recordContext(), "P1")});
    const int reloads = app.projectsView.reloadCount();
    c.setProjects(c.arrProjects());
    EXPECT_EQ(app.projectsView.reloadCount(), reloads);
    c.setProjects({});
    EXPECT_EQ(app.projectsView.reloadCount(), reloads + 1);
}

}  // namespace
}  // namespace billable
