// Undo and redo of every change made through the window: each kind of change is made, saved,
// undone, redone and undone again, and the data files must be what they were at each point, also
// after a quit and a new start.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

// 2026-12-11 10:00:00 UTC, the headless clock's start.
constexpr Date kNow = 818676000.0;

// The bytes of the four data files, the profiles file and the billing file.
using Files = std::array<std::string, 6>;

// Which objects each list holds, in order: undo must give back the very records.
struct Lists {
    // `ofThisRun` holds arrSessions and `stored` holds storedSessions. Entries are addresses, so
    // equality means the very same records in the same order, not equal values.
    std::vector<const void*> clients, projects, ofThisRun, stored, invoices;
    // The defaulted comparison compares the five lists member by member.
    bool operator==(const Lists&) const = default;
};

// Members are public so the free lambdas in the case table can call `type`, `save` and
// `addSessionOfThisRun`, and reach `app` and `c`, through `F&`.
class ControllerUndo : public ::testing::Test {
public:
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    // A pointer rather than a reference, because the undo test rebinds it to the controller of a
    // new start.
    appController* c = &app.start();

    // Two clients, "Acme" with two projects, three stored sessions and an invoice; all of it on
    // disk.
    void SetUp() override {
        // Clients and projects are linked both by company name and by client ID, so edits that
        // move a project have both fields to change.
        const RecordContextPtr& ctx = c->recordContext();
        ClientPtr acme = Client::create(ctx);
        acme->setCompanyName("Acme");
        acme->setClientID("C1");
        ClientPtr other = Client::create(ctx);
        other->setCompanyName("Bolt");
        other->setClientID("C2");
        c->setClients({acme, other});
        ProjectPtr site = makeProject(ctx, "P1", "Site", "Acme");
        site->setClientID("C1");
        ProjectPtr shop = makeProject(ctx, "P2", "Shop", "Acme");
        shop->setClientID("C1");
        c->setProjects({site, shop});
        c->setStoredSessions({makeSession(ctx, "P1", kNow - 7200, kNow - 3600, "S1"),
                              makeSession(ctx, "P2", kNow - 3000, kNow - 1200, "S2"),
                              makeSession(ctx, "P1", kNow - 1000, kNow - 400, "S3")});
        c->setInvoices({Invoice::create(ctx)});
        // The test that deletes an invoice names its step after this number.
        c->arrInvoices()[0]->setInvoiceNumber("7");
        c->arrInvoices()[0]->setTotalTime("2:0:0");
        // The projects file holds each project's total, worked out when the tab shows.
        app.selectTab(Tab::Projects);
        // Everything set up is written to disk, so the files read next form the baseline every
        // case compares against.
        save();
    }

    // The save an idle pass of the app makes; tests call it explicitly so the files on disk catch
    // up with the lists.
    void save() { c->idleSave(); }

    // Which files differ from `expected`, by name (the bytes are no help in a failure).
    std::string filesDifferingFrom(const Files& expected) const {
        static const char* const names[] = {"clients",  "projects", "sessions",
                                            "invoices", "profiles", "billing"};
        const Files now = files();
        std::string differing;
        for (int kind = 0; kind < 6; ++kind)
            if (now[kind] != expected[kind]) differing += std::string(" ") + names[kind];
        return differing;
    }

    Files files() const {
        Files bytes;
        // Kinds 0 to 4 go through `dataFile`; the billing file is read by its path inside the data
        // folder.
        for (int kind = 0; kind < 5; ++kind) bytes[kind] = test::readFile(app.dataFile(kind));
        bytes[5] = test::readFile(app.dataFolder() + "/billing.plist");
        return bytes;
    }

    // Keeps only the raw addresses, so list comparisons test identity.
    static std::vector<const void*> objects(const auto& list) {
        std::vector<const void*> out;
        for (const auto& record : list) out.push_back(record.get());
        return out;
    }
    Lists lists() const {
        return {objects(c->arrClients()), objects(c->arrProjects()), objects(c->arrSessions()),
                objects(c->storedSessions()), objects(c->arrInvoices())};
    }

    // Selects the tab first so the cell edit reaches the controller as an edit made on that tab's
    // table.
    void type(Tab tab, HeadlessTableView& table, int row, const char* key, const char* title,
              const Value& value) {
        app.selectTab(tab);
        c->setObjectValueForTableColumn(table, value, TableColumn{key, title}, row);
    }

    // A session of this run for the project in row 0, selected on the sessions tab.
    void addSessionOfThisRun() {
        // Row 0 on the projects tab is "Site" (P1), so the new session belongs to it.
        app.selectTab(Tab::Projects);
        app.projectsView.selectRow(0);
        c->addSession();
        save();
    }
};

struct UndoCase {
    const char* name;
    const char* stepName;  // what the Edit menu calls the change
    // Anything the change needs in place first, saved before the change is made.
    std::function<void(ControllerUndo&, appController&, HeadlessApp&)> prepare;
    std::function<void(ControllerUndo&, appController&, HeadlessApp&)> change;
};

using F = ControllerUndo;

// Each case's `change` must make exactly one undo step, even where it calls the controller several
// times.
const UndoCase kCases[] = {
    {"TypedClientName", "Typing in Company", nullptr,
     [](F& f, appController&, HeadlessApp& a) {
         f.type(Tab::Clients, a.clientsView, 0, "company", "Company", Value::text("Acme Ltd"));
     }},
    {"ProjectMovedToAnotherClient", "Typing in Client", nullptr,
     [](F& f, appController&, HeadlessApp& a) {
         f.type(Tab::Projects, a.projectsView, 1, "clientName", "Client", Value::text("Bolt"));
     }},
    {"TypedRateRecomputesTheAmounts", "Typing in Rate", nullptr,
     [](F& f, appController&, HeadlessApp& a) {
         f.type(Tab::Invoices, a.invoicesView, 0, "invoiceRate", "Rate", Value::text("45.5"));
     }},
    {"TypedStartThatMovesTheEnd", "Typing in Start", nullptr,
     [](F& f, appController&, HeadlessApp& a) {
         // One cell edit, two writes: the start, and the end it passed.
         a.selectTab(Tab::AllSessions);
         f.c->setObjectValueForTableColumn(a.allSessionsView, Value::date(kNow - 600),
                                           TableColumn{"startTime", "Start"}, 0);
         f.c->setObjectValueForTableColumn(a.allSessionsView, Value::date(kNow - 300),
                                           TableColumn{"endTime", "Start", true}, 0);
     }},
    {"AddClient", "Add Client", nullptr, [](F&, appController& c, HeadlessApp&) { c.addClient(); }},
    {"DeleteClientWithTwoProjects", "Delete Client “Acme”", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Clients);
         a.clientsView.selectRow(0);
         // Acme's two projects go with it, so undo has to bring back the client and both projects.
         c.deleteClient();
     }},
    {"DeleteTwoClients", "Delete 2 Clients", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Clients);
         a.clientsView.selectRowIndexes({0, 1}, false);
         c.deleteClient();
     }},
    {"AddProject", "Add Project", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Clients);
         // Row 1 is client "Bolt", so the new project is made for the client without projects.
         a.clientsView.selectRow(1);
         c.addProject();
     }},
    {"DeleteProject", "Delete Project “Site”", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Projects);
         a.projectsView.selectRow(0);
         c.deleteProject();
     }},
    {"AddSession", "Add Session", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Projects);
         a.projectsView.selectRow(1);
         c.addSession();
     }},
    {"DeleteSessionOfThisRunFromBothLists", "Delete Session",
     [](F& f, appController&, HeadlessApp&) { f.addSessionOfThisRun(); },
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Sessions);
         a.sessionsView.selectRow(0);
         c.deleteSession();
     }},
    {"DeleteStoredSessions", "Delete 2 Sessions", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::AllSessions);
         a.allSessionsView.selectRowIndexes({0, 1}, false);
         c.deleteStoredSession();
     }},
    {"AddInvoice", "Add Invoice", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Projects);
         a.projectsView.selectRow(0);
         c.addInvoice();
     }},
    {"InvoiceUnbilledTime", "Invoice Unbilled Time", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Projects);
         a.projectsView.selectRow(0);
         c.invoiceUnbilledTime();
     }},
    {"InvoiceMarkedPaid", "Typing in Paid on",
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Projects);
         a.projectsView.selectRow(0);
         // The prepared invoice is the second row, so the change marks row 1 paid.
         c.addInvoice();
     },
     [](F& f, appController&, HeadlessApp& a) {
         f.type(Tab::Invoices, a.invoicesView, 1, "datePaid", "Paid on", Value::date(kNow));
     }},
    {"DeleteInvoice", "Delete Invoice 7", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Invoices);
         a.invoicesView.selectRow(0);
         c.deleteInvoice();
     }},
    {"ClockStart", "Set Clock", [](F& f, appController&, HeadlessApp&) { f.addSessionOfThisRun(); },
     [](F&, appController& c, HeadlessApp& a) {
         // The clock is moved first so the start stamp differs from what the fixture's earlier
         // times would give.
         a.clock.advance(90);
         c.startClockTimer();
     }},
    {"ClockEnd", "Set Clock",
     [](F& f, appController& c, HeadlessApp& a) {
         f.addSessionOfThisRun();
         // The first press sets the start; the second press, in the change, sets the end.
         c.startClockTimer();
         a.clock.advance(600);
         f.save();
     },
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Sessions);
         a.sessionsView.selectRow(0);
         c.startClockTimer();
     }},
    {"StopRunningSession", "Stop Session",
     [](F& f, appController& c, HeadlessApp& a) {
         f.addSessionOfThisRun();
         // Started and saved beforehand, so the change only stops a session that is already
         // running.
         c.startClockTimer();
         a.clock.advance(600);
         f.save();
     },
     [](F&, appController& c, HeadlessApp&) { c.stopRunningSession(); }},
    {"NotesTypedInTheSheet", "Typing in Notes", nullptr,
     [](F& f, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::AllSessions);
         a.allSessionsView.selectRow(1);
         // Several idle saves while the sheet is open must still count as the single step of this
         // opening.
         c.raiseNotesWindow();
         // Written into the record by the idle save while the sheet stays open, then on closing.
         a.txtNotesEntry.setString("first words");
         f.save();
         a.txtNotesEntry.setString("first words, then more");
         f.save();
         a.txtNotesEntry.setString("first words, then more, and the end");
         c.endNotesWindow();
     }},
    {"ServicesTypedInTheInvoiceSheet", "Typing in Services", nullptr,
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Invoices);
         a.invoicesView.selectRow(0);
         c.raiseInvoiceWindow();
         a.invoiceSheet.txtServices.setString("Design, 2 h");
         c.endInvoiceWindow();
     }},
    {"QuickTimer", "Start Quick Timer", nullptr,
     [](F&, appController& c, HeadlessApp&) { c.quickTimerStart(); }},
    {"AttachQuickTimerSession", "Attach Sessions",
     [](F& f, appController& c, HeadlessApp&) {
         c.quickTimerStart();
         // The names match project P2 "Shop" of Acme, so the attaching pass has something to
         // attach.
         f.type(Tab::Sessions, f.app.sessionsView, 0, "clientName", "Client", Value::text("Acme"));
         f.type(Tab::Sessions, f.app.sessionsView, 0, "projectName", "Project",
                Value::text("Shop"));
         f.save();
     },
     [](F&, appController& c, HeadlessApp& a) {
         a.selectTab(Tab::Sessions);
         c.promptQTchange();
     }},
};

void PrintTo(const UndoCase& k, std::ostream* os) {
    *os << k.name;
}

class UndoEachChange : public ControllerUndo, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoEachChange, UndoRestoresTheFilesAndRedoMakesTheChangeAgain) {
    const UndoCase& k = GetParam();
    if (k.prepare) {
        // The preparation is saved at once, so `before` includes it and only the change itself can
        // differ.
        k.prepare(*this, *c, app);
        save();
    }
    const Files before = files();
    const Lists listsBefore = lists();
    const std::size_t stepsBefore = c->editHistory().undoCount();

    k.change(*this, *c, app);
    save();
    const Files after = files();
    const Lists listsAfter = lists();
    // A change that wrote nothing would make the undo checks below pass for no reason.
    ASSERT_NE(filesDifferingFrom(before), "") << "the change changed no file";
    ASSERT_EQ(c->editHistory().undoCount(), stepsBefore + 1) << "one change, one step";
    EXPECT_EQ(c->undoName(), k.stepName);

    c->undo();
    save();
    EXPECT_EQ(filesDifferingFrom(before), "");
    // Undo must bring back the original record objects, not copies with equal fields.
    EXPECT_EQ(lists(), listsBefore);
    EXPECT_EQ(c->redoName(), k.stepName);

    c->redo();
    save();
    EXPECT_EQ(filesDifferingFrom(after), "");
    EXPECT_EQ(lists(), listsAfter);

    // Undone again, the files a new start reads are those of before.
    c->undo();
    // Quitting and starting again shows the files of the undone state are what a new start reads.
    app.terminate();
    app.stop();
    // The old controller belongs to the stopped run, so `c` must be rebound before it is used
    // again.
    c = &app.start();
    EXPECT_EQ(filesDifferingFrom(before), "");
    EXPECT_FALSE(c->canUndo()) << "the history lasts for the run";
}

// Each case runs under its own name, as PrintTo also reports it.
INSTANTIATE_TEST_SUITE_P(EveryKind, UndoEachChange, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ControllerUndo, UndoShowsTheRestoredRecordsSelectedOnTheirTab) {
    app.selectTab(Tab::Clients);
    app.clientsView.selectRow(0);
    c->deleteClient();
    // Another tab is put in front so the test can show that undo switches back to the clients tab.
    app.selectTab(Tab::Invoices);
    c->undo();
    EXPECT_EQ(app.tabView.selectedIndex(), tabIndex(Tab::Clients));
    EXPECT_EQ(app.clientsView.selectedRowIndexes(), IndexSet{0});
    EXPECT_EQ(c->arrClients()[0]->company(), "Acme");
}

TEST_F(ControllerUndo, ANewChangeClearsTheRedoListAndNothingToUndoBeeps) {
    type(Tab::Clients, app.clientsView, 0, "company", "Company", Value::text("One"));
    c->undo();
    ASSERT_TRUE(c->canRedo());
    // A new edit after an undo empties the redo list, so "One" can never be redone.
    type(Tab::Clients, app.clientsView, 1, "company", "Company", Value::text("Two"));
    EXPECT_FALSE(c->canRedo());
    c->undo();
    const int beeps = app.alerts.beeps();
    // Only the "Two" step was left; this second undo has nothing to take back and beeps.
    c->undo();
    EXPECT_EQ(app.alerts.beeps(), beeps + 1);
    EXPECT_EQ(c->arrClients()[0]->company(), "Acme");
    EXPECT_EQ(c->arrClients()[1]->company(), "Bolt");
}

TEST_F(ControllerUndo, AValueTypedAgainUnchangedIsNoStep) {
    // The text is the same as the stored company name, so the edit leaves no step to undo.
    type(Tab::Clients, app.clientsView, 0, "company", "Company", Value::text("Acme"));
    EXPECT_FALSE(c->canUndo());
}

TEST_F(ControllerUndo, EachNotesSheetOpeningIsOneStep) {
    app.selectTab(Tab::AllSessions);
    for (const char* words : {"first", "second"}) {
        app.allSessionsView.selectRow(0);
        c->raiseNotesWindow();
        app.txtNotesEntry.setString(words);
        save();
        // Each opening and closing of the sheet is its own step, even though the same row and
        // field are edited.
        c->endNotesWindow();
    }
    ASSERT_EQ(c->editHistory().undoCount(), 2u);
    c->undo();
    // Undoing the second opening leaves the text of the first.
    EXPECT_EQ(c->storedSessions()[0]->txtNotes(), "first");
}

TEST_F(ControllerUndo, ADeclinedDeletionIsNoStep) {
    app.selectTab(Tab::Clients);
    app.clientsView.selectRow(0);
    // Declining the confirmation must leave both the lists and the history unchanged.
    app.alerts.queueAnswer(2);  // No
    c->deleteClient();
    EXPECT_EQ(c->arrClients().size(), 2u);
    EXPECT_FALSE(c->canUndo());
}

TEST_F(ControllerUndo, UndoOfAStartedClockTakesTheSessionOffTheRunningList) {
    addSessionOfThisRun();
    c->startClockTimer();
    ASSERT_EQ(c->runningSessions().size(), 1u);
    // Undo of the press also takes the session off the running list, and redo puts it back.
    c->undo();
    EXPECT_TRUE(c->runningSessions().empty());
    c->redo();
    EXPECT_EQ(c->runningSessions().size(), 1u);
}

TEST_F(ControllerUndo, PreferencesSaveIsUndoneFromTheMainWindow) {
    c->showPreferenceController();
    HeadlessPreferencesWindow& window = *app.preferencesWindow();
    window.txtMyName.setStringValue("First Name Ltd");
    app.preferences()->saveChanges();
    // The files after the first preferences save are the state undo must return to.
    const Files first = files();
    window.txtMyName.setStringValue("Second Name Ltd");
    // The second save changes two fields, and one undo must restore both.
    window.lblInvoiceImg.setStringValue("/tmp/logo.png");
    app.preferences()->saveChanges();
    ASSERT_EQ(c->undoName(), "Change Preferences");

    c->undo();
    EXPECT_EQ(filesDifferingFrom(first), "");
    EXPECT_EQ(window.txtMyName.stringValue(), "First Name Ltd");
    // The image label had no value before the second save, so undo empties it again.
    EXPECT_EQ(window.lblInvoiceImg.stringValue(), "");
    c->redo();
    EXPECT_EQ(window.txtMyName.stringValue(), "Second Name Ltd");
    // Redo reaches the stored profile as well as the window fields.
    EXPECT_EQ(app.preferences()->arrProfiles().front()->profileName(), "Second Name Ltd");
}

}  // namespace
}  // namespace billable
