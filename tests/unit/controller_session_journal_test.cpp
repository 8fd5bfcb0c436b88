// Small changes of the stored sessions go into a journal beside the sessions file; a start after a
// crash applies it, a quit folds it into the file, and saves can run on a thread of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "storage/list_journal.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

using test::text;

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> notesOf(const SessionList& sessions) {
    std::vector<std::string> notes;
    for (const SessionPtr& s : sessions) notes.push_back(s->txtNotes().value_or("-"));
    return notes;
}

// Five stored sessions on disk, read back by a start: the journal's ground. Their long notes make
// the file as large as that of thousands of sessions, so that changes go into the journal.
class SessionJournal : public ::testing::Test {
protected:
    explicit SessionJournal(HeadlessAppOptions options = {})
        : app(test::makeTempDirForCurrentTest(), options) {
        appController& first = app.start();
        const std::string longText(DataStore::kJournalFromFileBytes / 4, 'x');
        SessionList sessions;
        for (int i = 0; i < 5; ++i) {
            SessionPtr s = makeSession(first.recordContext(), "P1", 3600.0 * i, 3600.0 * i + 60,
                                       "S" + std::to_string(i));
            s->setTxtNotes("note " + std::to_string(i));
            s->setProjectName(longText + std::to_string(i));  // each its own text
            sessions.push_back(s);
        }
        first.setProjects({makeProject(first.recordContext(), "P1")});
        first.setStoredSessions(std::move(sessions));
        app.terminate();
        app.stop();
        c = &app.start();
        sessionsFile = inodeOf(app.dataFile(kSessionsKind));
    }

    void save() { app.notifications.post(kDataAddedNotification, c); }
    // A crash: the controller goes without the quit's save.
    void crashAndStart() {
        app.stop();
        c = &app.start();
    }
    std::string journal() const { return app.dataFolder() + "/" + kSessionsJournalFileName; }
    // The journal, a fold's renamed journal or one kept aside: whatever of them is in the folder.
    std::vector<std::string> journalFilesLeft() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(app.dataFolder()))
            if (entry.path().filename().string().rfind(kSessionsJournalFileName, 0) == 0)
                found.push_back(entry.path().filename().string());
        return found;
    }
    SessionList stored() const { return c->storedSessions(); }

    HeadlessApp app;
    appController* c = nullptr;
    ino_t sessionsFile = 0;
};

// A note typed, a session added, one deleted: each is a few bytes in the journal, the sessions
// file stays as it was, and a start after a crash finds every change. A quit writes them into the
// file, whole, and the journal is gone.
TEST_F(SessionJournal, SmallChangesGoIntoTheJournalAndSurviveACrashUntilAQuitFoldsThem) {
    stored()[1]->setTxtNotes("typed");
    save();
    SessionList grown = stored();
    grown.push_back(makeSession(c->recordContext(), "P1", 90000.0, 90060.0, "S5"));
    grown.back()->setTxtNotes("added");
    c->setStoredSessions(grown);
    save();
    SessionList fewer = stored();
    fewer.erase(fewer.begin() + 3);
    c->setStoredSessions(fewer);
    save();
    EXPECT_TRUE(app.notices.shown().empty());
    EXPECT_EQ(inodeOf(app.dataFile(kSessionsKind)), sessionsFile);
    ASSERT_TRUE(fs::exists(journal()));
    // The file's backup of the day is taken at its first change, not when it is replaced.
    bool backedUp = false;
    for (const auto& entry : fs::directory_iterator(app.dataFolder() + "/backups"))
        backedUp = backedUp || entry.path().filename().string().rfind("sessions.hvd.", 0) == 0;
    EXPECT_TRUE(backedUp);
    // Two changed records and one added, each with its long project name; not the five.
    EXPECT_LT(fs::file_size(journal()), 4 * DataStore::kJournalFromFileBytes / 4);
    const std::vector<std::string> expected = {"note 0", "typed", "note 2", "note 4", "added"};
    EXPECT_EQ(notesOf(stored()), expected);

    crashAndStart();
    EXPECT_EQ(notesOf(stored()), expected);
    EXPECT_EQ(app.log.countPrefix("Journal of changes kept aside"), 0);
    c->windowDidShow();
    EXPECT_TRUE(app.notices.shown().empty());

    // The journal goes on after the crash.
    stored()[0]->setTxtNotes("after the crash");
    save();
    crashAndStart();
    EXPECT_EQ(notesOf(stored())[0], "after the crash");

    app.terminate();
    EXPECT_NE(inodeOf(app.dataFile(kSessionsKind)), sessionsFile);
    EXPECT_EQ(journalFilesLeft(), std::vector<std::string>{}) << "each fold removes its journal";
    crashAndStart();
    EXPECT_EQ(notesOf(stored()),
              (std::vector<std::string>{"after the crash", "typed", "note 2", "note 4", "added"}));
    c->windowDidShow();
    EXPECT_TRUE(app.notices.shown().empty());
}

// A change cut short by a crash (its bytes only partly on disk) is left out; every change before
// it comes back, and the next change goes on after the last whole one.
TEST_F(SessionJournal, AChangeCutShortLosesOnlyItself) {
    stored()[0]->setTxtNotes("first");
    save();
    stored()[4]->setTxtNotes("second");
    save();
    app.stop();
    fs::resize_file(journal(), fs::file_size(journal()) - 5);

    c = &app.start();
    EXPECT_EQ(notesOf(stored()),
              (std::vector<std::string>{"first", "note 1", "note 2", "note 3", "note 4"}));
    EXPECT_EQ(app.log.countPrefix("The last change in " + journal() + " was cut short"), 1);
    stored()[2]->setTxtNotes("third");
    save();
    crashAndStart();
    EXPECT_EQ(notesOf(stored()),
              (std::vector<std::string>{"first", "note 1", "third", "note 3", "note 4"}));
}

// A journal beside a sessions file that another program wrote since is not applied to it: it is
// kept aside, untouched, and the person told where.
TEST_F(SessionJournal, AJournalOfAnotherVersionOfTheFileIsKeptAsideAndTold) {
    stored()[0]->setTxtNotes("journaled");
    save();
    app.stop();
    const std::string journalBytes = test::readFile(journal());
    const std::string theirs = app.dataFile(kSessionsKind) + ".theirs";
    fs::copy_file(app.dataFile(kSessionsKind), theirs);
    fs::rename(theirs, app.dataFile(kSessionsKind));  // the same list, another file

    c = &app.start();
    EXPECT_EQ(notesOf(stored())[0], "note 0");
    EXPECT_FALSE(fs::exists(journal()));
    c->windowDidShow();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, text("journalAside"));
    const std::string& message = app.notices.shown()[0].message;
    const std::size_t at = message.find(journal() + ".unmatched-");
    ASSERT_NE(at, std::string::npos) << message;
    std::string aside = message.substr(at);
    aside = aside.substr(0, aside.find_first_of(" \n") == std::string::npos
                                ? aside.size()
                                : aside.find_first_of(" \n"));
    while (!aside.empty() && aside.back() == '.') aside.pop_back();
    EXPECT_EQ(test::readFile(aside), journalBytes);
}

// A journal whose later change does not fit the list (damaged, yet with a good checksum): the
// changes before it are kept and written whole at the first save, the journal itself kept aside
// and told.
TEST_F(SessionJournal, AChangeThatDoesNotFitKeepsTheOnesBeforeItAndTheJournalAside) {
    stored()[3]->setTxtNotes("kept");
    save();
    app.stop();
    ListJournal appending(journal());
    ASSERT_TRUE(appending.adopt(readJournal(journal())).ok);
    ASSERT_TRUE(appending.append(std::string(64, '\x07')).ok);

    c = &app.start();
    EXPECT_EQ(notesOf(stored())[3], "kept");
    c->windowDidShow();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, text("journalAside"));
    EXPECT_FALSE(fs::exists(journal()));
    save();
    EXPECT_NE(inodeOf(app.dataFile(kSessionsKind)), sessionsFile);
    const std::optional<SessionList> onDisk = app.sessionsOnDisk();
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(notesOf(*onDisk)[3], "kept");
}

// A fold killed while the file was being replaced: if the file is still the journal's own, the
// journal is applied as if nothing had happened; if the file was replaced, the journal is kept
// aside and told, never removed unread.
TEST_F(SessionJournal, AFoldKilledMidwayIsAppliedOrKeptByTheFilesStamp) {
    stored()[2]->setTxtNotes("in the journal");
    save();
    app.stop();
    fs::rename(journal(), journal() + ".folding");  // killed before the new file landed

    c = &app.start();
    EXPECT_EQ(notesOf(stored())[2], "in the journal");
    EXPECT_TRUE(fs::exists(journal()));
    EXPECT_FALSE(fs::exists(journal() + ".folding"));
    c->windowDidShow();
    EXPECT_TRUE(app.notices.shown().empty());

    app.stop();
    fs::rename(journal(), journal() + ".folding");
    const std::string replaced = app.dataFile(kSessionsKind) + ".new";
    fs::copy_file(app.dataFile(kSessionsKind), replaced);
    fs::rename(replaced, app.dataFile(kSessionsKind));  // the file was replaced
    c = &app.start();
    EXPECT_EQ(notesOf(stored())[2], "note 2");
    EXPECT_FALSE(fs::exists(journal() + ".folding"));
    c->windowDidShow();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_NE(app.notices.shown()[0].message.find(journal() + ".folding.unmatched-"),
              std::string::npos)
        << app.notices.shown()[0].message;
}

// A change the journal cannot take (it was removed behind our back) is written whole at once,
// and the person hears of nothing, since nothing was lost.
TEST_F(SessionJournal, AJournalThatCannotTakeAChangeGivesWayToAWholeSave) {
    stored()[0]->setTxtNotes("journaled");
    save();
    fs::remove(journal());
    stored()[1]->setTxtNotes("next");
    save();
    EXPECT_TRUE(app.idleSaveTimer.isActive());
    app.idleSaveTimer.runOut();
    EXPECT_TRUE(app.notices.shown().empty());
    EXPECT_NE(inodeOf(app.dataFile(kSessionsKind)), sessionsFile);
    const std::optional<SessionList> onDisk = app.sessionsOnDisk();
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(notesOf(*onDisk),
              (std::vector<std::string>{"journaled", "next", "note 2", "note 3", "note 4"}));
}

// The journal grown past its size is folded into the file at the next idle save.
TEST_F(SessionJournal, AJournalGrownLongIsFoldedWhenIdle) {
    std::uint64_t written = 0;
    for (int i = 0; written <= appController::kFoldJournalBytes + 4096; ++i) {
        stored()[i % 5]->setTxtNotes(std::string(2000, 'a' + i % 26));
        save();
        written = fs::file_size(journal());
    }
    EXPECT_EQ(inodeOf(app.dataFile(kSessionsKind)), sessionsFile);
    ASSERT_TRUE(app.idleSaveTimer.runOut());
    EXPECT_NE(inodeOf(app.dataFile(kSessionsKind)), sessionsFile);
    EXPECT_EQ(journalFilesLeft(), std::vector<std::string>{});
}

// With writes on a thread of their own, a save returns before the disk is done; waiting makes
// everything durable, and a failure reaches the person through the window's thread.
class SessionJournalOnThread : public SessionJournal {
protected:
    SessionJournalOnThread() : SessionJournal(onThread()) {}
    static HeadlessAppOptions onThread() {
        HeadlessAppOptions options;
        options.savesOnThread = true;
        return options;
    }
};

TEST_F(SessionJournalOnThread, WritesFinishBehindTheWindowAndFailuresComeBackToIt) {
    stored()[2]->setTxtNotes("on the thread");
    c->setClients({Client::create(c->recordContext())});
    save();
    c->waitForSaves();
    ASSERT_TRUE(app.sessionsOnDisk());
    EXPECT_EQ(notesOf(*app.sessionsOnDisk())[2], "on the thread");
    EXPECT_TRUE(fs::exists(app.dataFile(kClientsKind)));
    EXPECT_FALSE(c->hasUnsavedChanges());

    // Every write fails while a file stands where the folder was.
    fs::remove_all(app.dataFolder());
    test::writeFile(app.dataFolder(), "not a folder");
    c->setClients({Client::create(c->recordContext()), Client::create(c->recordContext())});
    save();
    for (int tries = 0; tries < 500 && app.notices.shown().empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        app.runWindowThread();
    }
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, text("saveFailed"));
    EXPECT_TRUE(c->hasUnsavedChanges());

    // A quit waits for its own save and asks about what failed.
    fs::remove(app.dataFolder());
    app.terminate();
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_FALSE(c->retryFailedSaveBeforeQuitting());
    EXPECT_FALSE(fs::exists(journal()));
}

}  // namespace
}  // namespace billable
