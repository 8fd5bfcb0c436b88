// Saving while the user works (the idle save a little after a change) and what a quit on a
// signal leaves for the next start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "format/keyed_archive.h"
#include "storage/kept_notices.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

namespace fs = std::filesystem;

using test::text;

// The text under `key` of the first record in the file of `kind`, read straight from the archive
// (making records would count as changes).
OptText storedText(const HeadlessApp& app, int kind, const char* key) {
    const std::string bytes = test::readFile(app.dataFile(kind));
    KeyedUnarchiver coder(bytes);
    const auto count = coder.openRootList(rootKey(kind));
    if (!count || *count == 0) return std::nullopt;
    coder.beginRecord(0);
    return coder.decodeString(key);
}

// One record in each of the four saved lists, all of them on disk, and no countdown running.
class ControllerIdleSave : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();
    ManualTimer& timer = app.idleSaveTimer;
    SessionPtr session;
    InvoicePtr invoice;

    void SetUp() override {
        ClientPtr client = Client::create(c.recordContext());
        session = makeSession(c.recordContext(), "P1", 0.0, 60.0, "S1");
        invoice = Invoice::create(c.recordContext());
        c.setClients({client});
        c.setProjects({makeProject(c.recordContext(), "P1")});
        c.setStoredSessions({session});
        c.setInvoices({invoice});
        timer.runOut();
        ASSERT_FALSE(c.hasUnsavedChanges());
        ASSERT_FALSE(timer.isActive());
        app.log.clear();
    }

    void edit(Tab tab, HeadlessTableView& table, const char* key, const std::string& value) {
        app.tabView.forceSelectedIndex(tabIndex(tab));
        c.setObjectValueForTableColumn(table, Value::text(value), TableColumn{key}, 0);
    }
};

TEST_F(ControllerIdleSave, AnEditOfAnySavedListReachesItsFileWhenTheCountdownRunsOut) {
    struct Case {
        Tab tab;
        HeadlessTableView* table;
        const char* key;
        int kind;
    };
    const Case cases[] = {
        {Tab::Clients, &app.clientsView, "company", kClientsKind},
        {Tab::Projects, &app.projectsView, "projectName", kProjectsKind},
        {Tab::AllSessions, &app.allSessionsView, "txtNotes", kSessionsKind},
        {Tab::Invoices, &app.invoicesView, "approvalName", kInvoicesKind},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        const std::string typed = std::string("typed into ") + k.key;
        edit(k.tab, *k.table, k.key, typed);
        ASSERT_TRUE(timer.isActive());
        EXPECT_EQ(timer.lastDelay(), appController::kIdleSaveDelayMs);
        const auto onDisk = [&] { return storedText(app, k.kind, k.key); };
        EXPECT_NE(onDisk(), typed);  // an edit alone saves nothing
        timer.runOut();
        EXPECT_EQ(onDisk(), typed);
        EXPECT_FALSE(c.hasUnsavedChanges());
    }
}

TEST_F(ControllerIdleSave, TypingOnDoesNotPutTheSaveOffAndTheNextChangeStartsAnotherCountdown) {
    const int startsBefore = timer.starts();
    edit(Tab::Clients, app.clientsView, "company", "A");
    edit(Tab::Clients, app.clientsView, "company", "Ac");
    edit(Tab::Clients, app.clientsView, "city", "Bergen");
    c.textDidChange();  // as a sheet tells at every key typed
    c.textDidChange();
    // The countdown of the first change runs on: a save comes at most 2 s after it.
    EXPECT_EQ(timer.starts(), startsBefore + 1);
    timer.runOut();
    EXPECT_EQ(storedText(app, kClientsKind, "company"), "Ac");
    EXPECT_EQ(storedText(app, kClientsKind, "city"), "Bergen");

    edit(Tab::Clients, app.clientsView, "company", "Acme");
    EXPECT_EQ(timer.starts(), startsBefore + 2);
    EXPECT_TRUE(timer.isActive());
}

TEST_F(ControllerIdleSave, WithNothingChangedTheIdleSaveWritesAndLogsNothing) {
    // A value equal to the one held is no change: no countdown.
    edit(Tab::Clients, app.clientsView, "company", "New Company");
    EXPECT_FALSE(timer.isActive());

    // A change saved by another save before the countdown runs out leaves nothing to write.
    edit(Tab::Clients, app.clientsView, "company", "Acme");
    c.numberOfRowsInTableView(app.clientsView);
    const auto stamp = fs::last_write_time(app.dataFile(kClientsKind));
    app.log.clear();
    EXPECT_TRUE(timer.runOut());
    EXPECT_TRUE(app.log.lines().empty());
    EXPECT_EQ(fs::last_write_time(app.dataFile(kClientsKind)), stamp);
}

TEST_F(ControllerIdleSave, NotesTypedIntoTheOpenSheetAreSavedWhileItStaysOpen) {
    session->setTxtNotes(std::nullopt);
    timer.runOut();
    app.log.clear();
    app.tabView.forceSelectedIndex(tabIndex(Tab::AllSessions));
    app.allSessionsView.selectRow(0);
    c.raiseNotesWindow();
    // Opening fills the text view (which tells of a change); a sheet only looked at writes
    // nothing, and absent notes stay absent.
    c.textDidChange();
    timer.runOut();
    EXPECT_EQ(session->txtNotes(), std::nullopt);
    EXPECT_EQ(app.log.countPrefix("Received notification(save)"), 0);

    app.txtNotesEntry.setString("Called the client");
    c.textDidChange();
    timer.runOut();
    EXPECT_TRUE(app.sheets.isOpen(app.notesWindow));
    EXPECT_EQ(storedText(app, kSessionsKind, "txtNotes"), "Called the client");

    // Closing writes the text back as it always did.
    app.txtNotesEntry.setString("Called the client twice");
    c.endNotesWindow();
    EXPECT_EQ(session->txtNotes(), "Called the client twice");
}

TEST_F(ControllerIdleSave, InvoiceSheetTextsAreSavedWhileItStaysOpen) {
    app.tabView.forceSelectedIndex(tabIndex(Tab::Invoices));
    app.invoicesView.selectRow(0);
    c.raiseInvoiceWindow();
    ASSERT_TRUE(app.sheets.isOpen(app.invoiceSheet.invoiceWindow));
    app.invoiceSheet.txtServices.setString("Design, 3 days");
    app.invoiceSheet.txtMaterials.setString("Paper");
    c.textDidChange();
    timer.runOut();
    EXPECT_TRUE(app.sheets.isOpen(app.invoiceSheet.invoiceWindow));
    EXPECT_EQ(storedText(app, kInvoicesKind, "invoiceNotes"), "Design, 3 days");
    EXPECT_EQ(storedText(app, kInvoicesKind, "invoiceMaterials"), "Paper");
}

TEST_F(ControllerIdleSave, QuittingEndsTheCountdown) {
    edit(Tab::Clients, app.clientsView, "company", "Acme");
    ASSERT_TRUE(timer.isActive());
    app.terminate();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(storedText(app, kClientsKind, "company"), "Acme");
    c.textDidChange();
    EXPECT_FALSE(timer.isActive());
}

// ---- a quit on a signal

class ControllerQuitNotices : public ::testing::Test {
protected:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
};

TEST_F(ControllerQuitNotices, AFailedSaveAtQuitIsToldInANoticeNotAsked) {
    appController& c = app.start();
    c.addClient();
    app.terminate();
    c.tellFailedSaveAtQuit();  // the save worked: nothing to tell
    EXPECT_TRUE(app.notices.shown().empty());

    app.start();
    app.controller().addClient();
    // A plain file where the data folder should be: every write fails.
    fs::remove_all(app.dataFolder());
    test::writeFile(app.dataFolder(), "not a folder");
    const std::size_t alertsBefore = app.alerts.shown().size();
    app.terminate();
    app.controller().tellFailedSaveAtQuit();
    ASSERT_EQ(app.notices.shown().size(), 1u);
    EXPECT_EQ(app.notices.shown()[0].title, text("quitSaveFailedUnseen"));
    EXPECT_NE(app.notices.shown()[0].message.find(app.dataFile(kClientsKind)), std::string::npos);
    EXPECT_EQ(app.alerts.shown().size(), alertsBefore);
}

TEST_F(ControllerQuitNotices, NoticesKeptAtQuitAreShownOnceAtTheNextStartInTheirOrder) {
    const KeptNotice first{"A file was kept aside", "clients.hvd was changed"};
    const KeptNotice second{"Saving failed", "No space left"};
    ASSERT_TRUE(keepNotice(app.dataFolder(), first).ok);
    ASSERT_TRUE(keepNotice(app.dataFolder(), second).ok);
    const std::string path = keptNoticesPath(app.dataFolder());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    app.start().windowDidShow();
    ASSERT_EQ(app.notices.shown().size(), 2u);
    EXPECT_EQ(app.notices.shown()[0].title, first.title);
    EXPECT_EQ(app.notices.shown()[0].message, first.message);
    EXPECT_EQ(app.notices.shown()[1].title, second.title);
    EXPECT_FALSE(fs::exists(path));

    app.start().windowDidShow();
    EXPECT_EQ(app.notices.shown().size(), 2u);
}

TEST_F(ControllerQuitNotices, ADamagedNoticesFileIsLoggedAndRemoved) {
    fs::create_directories(app.dataFolder());
    const std::string path = keptNoticesPath(app.dataFolder());
    test::writeFile(path, "<plist><array><dict><key>title</key>");
    app.start().windowDidShow();
    EXPECT_TRUE(app.notices.shown().empty());
    EXPECT_EQ(app.log.countPrefix("The notices kept from the last quit could not be read"), 1);
    EXPECT_FALSE(fs::exists(path));
    // A notice kept over a damaged file starts a new list.
    test::writeFile(path, "damaged");
    ASSERT_TRUE(keepNotice(app.dataFolder(), {"Title", "Message"}).ok);
    EXPECT_EQ(takeKeptNotices(app.dataFolder(), app.log),
              std::vector<KeptNotice>({{"Title", "Message"}}));
}

}  // namespace
}  // namespace billable
