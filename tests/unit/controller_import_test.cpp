/*
 * Tests for the controller's session import. It matches each imported row to a client and a
 * project by name, creates whatever is missing, and skips rows that are already stored or that
 * appear earlier in the same file. The counts come back in an ImportOutcome. planImport works out
 * the same outcome without changing anything, while importSessions applies it as one undoable step
 * and saves it at once. The fixture stores two clients, two projects and one session, then lets
 * the idle save run, so each test starts with nothing unsaved. Several tests queue the random
 * generator's draws to force identifier collisions.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "storage/data_files.h"
#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

// Builds a local time at a whole hour on a day of March 2024, so rows and stored sessions can be
// compared by equal times.
Date at(int dayOfMonth, int hour) {
    return dateFromLocalParts({2024, 3, dayOfMonth, hour, 0, 0});
}

// One day's session from 9 to `endHour`.
ImportedSession row(std::string client, std::string project, int dayOfMonth = 1, int endHour = 10,
                    OptText notes = std::string("Work")) {
    // The fields are the session day at midnight, the start at 9 and the end at endHour. With the
    // defaults, a row is the one-hour session of 1 March that the fixture stores, so it counts as
    // a duplicate.
    return {at(dayOfMonth, 0),  at(dayOfMonth, 9), at(dayOfMonth, endHour),
            std::move(project), std::move(client), std::move(notes)};
}

// The clients "Acme" (C1, with the project "Stock app", P1) and "Ärzte Nord" (C2, with the
// project "Website", P2), and one stored session of P1 on 1 March from 9 to 10.
class ControllerImport : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the app exists before `c` takes the
    // controller that start() hands back.
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();

    void SetUp() override {
        ClientPtr acme = Client::create(c.recordContext());
        acme->setCompanyName(std::string("Acme"));
        acme->setClientID(std::string("C1"));
        ClientPtr aerzte = Client::create(c.recordContext());
        aerzte->setCompanyName(std::string("Ärzte Nord"));
        aerzte->setClientID(std::string("C2"));
        c.setClients({acme, aerzte});
        ProjectPtr stock = makeProject(c.recordContext(), "P1", "Stock app", "Acme");
        stock->setClientID(std::string("C1"));
        ProjectPtr website = makeProject(c.recordContext(), "P2", "Website", "Ärzte Nord");
        website->setClientID(std::string("C2"));
        c.setProjects({stock, website});
        // The stored session is given its day separately, because the duplicate check compares the
        // day as well as the start and end.
        SessionPtr stored = makeSession(c.recordContext(), "P1", at(1, 9), at(1, 10), "S1");
        stored->setSessionDate(at(1, 0));
        c.setStoredSessions({stored});
        // Running the idle save out writes the fixture's records, so hasUnsavedChanges starts
        // false and later checks see only what an import changes.
        app.idleSaveTimer.runOut();
    }

    // Counts the stored sessions whose project reference equals projectID; it shows which project
    // each imported row was linked to.
    std::size_t sessionsOf(const std::string& projectID) const {
        std::size_t count = 0;
        for (const SessionPtr& s : c.storedSessions())
            if (s->projectIDref() == projectID) ++count;
        return count;
    }
};

TEST_F(ControllerImport, ClientsAndProjectsAreMatchedByNameWhateverTheCase) {
    // Matching trims spaces and ignores case, including the non-ASCII "Ä". The row with an empty
    // client is matched on its project name alone, here "website" to P2.
    const ImportOutcome outcome = c.importSessions({
        row("ACME", "stock APP", 2), row("  acme ", "Stock App", 3),
        row("ärzte NORD", "WEBSITE", 2),
        row("", "website", 4),  // no client: the project's name alone
    });
    EXPECT_EQ(outcome.added, 4u);
    EXPECT_EQ(outcome.clientsCreated, 0u);
    EXPECT_EQ(outcome.projectsCreated, 0u);
    EXPECT_EQ(c.arrClients().size(), 2u);
    EXPECT_EQ(c.arrProjects().size(), 2u);
    // P1 has the stored session plus the rows of 2 and 3 March, so 3; P2 has the two Website rows.
    EXPECT_EQ(sessionsOf("P1"), 3u);
    EXPECT_EQ(sessionsOf("P2"), 2u);

    // Added at the end of the stored list, named as their project names them, with identifiers
    // of their own.
    ASSERT_EQ(c.storedSessions().size(), 5u);
    // Index 1 is the first imported row, since new sessions follow the stored one in file order.
    // Its names come from the matched records, not from the row's "ACME" and "stock APP".
    const Session& first = *c.storedSessions()[1];
    EXPECT_EQ(first.projectIDref(), "P1");
    EXPECT_EQ(first.projectName(), "Stock app");
    EXPECT_EQ(first.clientName(), "Acme");
    EXPECT_EQ(first.startTime(), at(2, 9));
    EXPECT_EQ(first.endTime(), at(2, 10));
    EXPECT_EQ(first.txtNotes(), "Work");
    // Five distinct entries in the set mean no imported session reused another's identifier or the
    // stored "S1".
    std::set<std::string> ids;
    for (const SessionPtr& s : c.storedSessions()) {
        ASSERT_TRUE(s->sessionID());
        ids.insert(s->sessionID()->str());
    }
    EXPECT_EQ(ids.size(), 5u);
    // The projects table shows the new time at once.
    EXPECT_EQ(c.arrProjects()[0]->totalTime(), "3:0:0");
}

TEST_F(ControllerImport, EachNewSessionGetsAnIdentifierNoOtherSessionHas) {
    // The generator gives the same number twice: the second session must not take it too.
    app.random.queue(std::vector<long>(6, 0));
    // With six zeros queued, the generator keeps returning the same value. Distinct identifiers
    // show that each draw is checked against the sessions already present, including those added
    // earlier in the same import.
    c.importSessions({row("Acme", "Stock app", 2), row("Acme", "Stock app", 3)});
    ASSERT_EQ(c.storedSessions().size(), 3u);
    EXPECT_NE(c.storedSessions()[1]->sessionID(), c.storedSessions()[2]->sessionID());
    EXPECT_NE(c.storedSessions()[1]->sessionID(), "S1");
}

TEST_F(ControllerImport, IdentifiersStayUniqueWhenTheDrawsKeepMeetingOnesInUse) {
    // Within one second every identifier shares its time part: a large import runs out of draws
    // that give a free one. Here every draw gives the same identifier.
    app.random.queue(std::vector<long>(3 * 17 * 6, 0));
    std::vector<ImportedSession> rows;
    // Six rows, one for each day from 2 to 7 March; none duplicates another or the stored session.
    for (int day = 2; day <= 7; ++day) rows.push_back(row("Acme", "Stock app", day));
    // Draws are counted from here, so the bound below covers only the import's own draws.
    const int drawsBefore = app.random.drawsMade();
    EXPECT_EQ(c.importSessions(rows).added, 6u);
    std::set<std::string> ids;
    for (const SessionPtr& s : c.storedSessions()) ids.insert(s->sessionID()->str());
    // Seven identifiers: the stored one and six new ones, all distinct even though every queued
    // draw is zero.
    EXPECT_EQ(ids.size(), 7u);
    // Once crowded, the free identifiers are taken without drawing again and again.
    EXPECT_LE(app.random.drawsMade() - drawsBefore, 3 * 17);
}

TEST_F(ControllerImport, MissingClientsAndProjectsAreCreatedOnceAndLinked) {
    // The first identifier draws give the same number, so the new clients' and projects'
    // identifiers collide unless each is drawn against what is already on the lists.
    app.random.queue(std::vector<long>(12, 0));
    // The paired rows differ only in letter case, so each new name yields one client and one
    // project. "Acme"/"Website" gets a new project under C1, because a project is looked up within
    // the row's client.
    const ImportOutcome outcome = c.importSessions({
        row("Beta GmbH", "Shop", 2),
        row("beta gmbh", "SHOP", 3),
        row("Acme", "Website", 2),  // Acme has no project of that name: Ärzte Nord's is not taken
        row("", "Research", 2),     // a project without a client
        row("Жук", "Сайт", 2),
        row("ЖУК", "сайт", 3),
    });
    EXPECT_EQ(outcome.added, 6u);
    EXPECT_EQ(outcome.clientsCreated, 2u);
    // The clients created are Beta GmbH and Жук. The projects created are Shop, Acme's Website,
    // Research and Сайт.
    EXPECT_EQ(outcome.projectsCreated, 4u);
    ASSERT_EQ(c.arrClients().size(), 4u);
    ASSERT_EQ(c.arrProjects().size(), 6u);

    // New records are appended after the fixture's, in order of first appearance. So Beta is
    // client 2 and Жук client 3; Shop is project 2, Acme's Website 3, Research 4 and Сайт 5.
    const Client& beta = *c.arrClients()[2];
    EXPECT_EQ(beta.company(), "Beta GmbH");  // as first written
    const Project& shop = *c.arrProjects()[2];
    EXPECT_EQ(shop.projectName(), "Shop");
    EXPECT_EQ(shop.clientName(), "Beta GmbH");
    // The new project is tied to the new client by identifier as well as by name.
    EXPECT_EQ(shop.clientID(), beta.clientID());
    ASSERT_TRUE(shop.projectID());
    EXPECT_EQ(sessionsOf(shop.projectID()->str()), 2u);

    const Project& acmeWebsite = *c.arrProjects()[3];
    EXPECT_EQ(acmeWebsite.clientID(), "C1");
    EXPECT_NE(acmeWebsite.projectID(), "P2");
    const Project& research = *c.arrProjects()[4];
    // A project created from a row with no client has no client identifier.
    EXPECT_FALSE(research.clientID());
    EXPECT_EQ(c.arrClients()[3]->company(), "Жук");
    EXPECT_EQ(sessionsOf(c.arrProjects()[5]->projectID()->str()), 2u);

    std::set<std::string> clientIDs, projectIDs, sessionIDs;
    for (const ClientPtr& client : c.arrClients()) clientIDs.insert(client->clientID()->str());
    for (const ProjectPtr& project : c.arrProjects())
        projectIDs.insert(project->projectID()->str());
    for (const SessionPtr& s : c.storedSessions()) sessionIDs.insert(s->sessionID()->str());
    // With zeros queued for the first draws, distinct identifiers for all 4 clients, 6 projects
    // and 7 sessions show each kind is drawn against what is already listed.
    EXPECT_EQ(clientIDs.size(), 4u);
    EXPECT_EQ(projectIDs.size(), 6u);
    EXPECT_EQ(sessionIDs.size(), 7u);
}

TEST_F(ControllerImport, ASessionWithTheSameProjectDayStartAndEndIsADuplicate) {
    struct Case {
        const char* name;
        ImportedSession session;
        bool duplicate;
    };
    // The cases run one after another against the same controller. The non-duplicates get added,
    // but none of them matches a later case.
    const Case cases[] = {
        {"the stored one again", row("Acme", "Stock app", 1, 10), true},
        {"the stored one, other notes", row("acme", "STOCK APP", 1, 10, "Other"), true},
        {"another end", row("Acme", "Stock app", 1, 11), false},
        {"another day", row("Acme", "Stock app", 8, 10), false},
        {"another project", row("Ärzte Nord", "Website", 1, 10), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::size_t before = c.storedSessions().size();
        const ImportOutcome outcome = c.importSessions({k.session});
        // The second case differs from the stored session only in the letter case of its names and
        // in its notes, and it is still a duplicate. Changing the end, the day or the project is
        // not.
        EXPECT_EQ(outcome.duplicates, k.duplicate ? 1u : 0u);
        EXPECT_EQ(c.storedSessions().size(), before + (k.duplicate ? 0 : 1));
    }
}

TEST_F(ControllerImport, TheSameFileTwiceAddsNothingTheSecondTime) {
    // The repeated 2 March row and the 1 March Acme row are duplicates. That leaves 2 added (Beta
    // Shop on 2 and 3 March) and 2 duplicates.
    const std::vector<ImportedSession> file = {
        row("Beta", "Shop", 2), row("Beta", "Shop", 2),       // twice in one file: once
        row("Beta", "Shop", 3), row("Acme", "Stock app", 1),  // stored already
    };
    const ImportOutcome first = c.importSessions(file);
    EXPECT_EQ(first.added, 2u);
    EXPECT_EQ(first.duplicates, 2u);
    const std::size_t sessions = c.storedSessions().size();
    const std::size_t projects = c.arrProjects().size();

    // Every row now matches a stored session, so all 4 are duplicates. Beta and Shop are found by
    // name, so they are not made again.
    const ImportOutcome second = c.importSessions(file);
    EXPECT_EQ(second.added, 0u);
    EXPECT_EQ(second.duplicates, 4u);
    EXPECT_EQ(second.clientsCreated + second.projectsCreated, 0u);
    EXPECT_EQ(c.storedSessions().size(), sessions);
    EXPECT_EQ(c.arrProjects().size(), projects);
}

TEST_F(ControllerImport, ARowWithoutAProjectIsListedAndMakesNothing) {
    // Rows whose project name is empty or only spaces are reported by zero-based index, 0 and 2
    // here. Their clients Gamma and Delta are not created either.
    const ImportOutcome outcome =
        c.importSessions({row("Gamma", "", 2), row("Acme", "Stock app", 2), row("Delta", "  ", 3)});
    EXPECT_EQ(outcome.withoutProject, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(outcome.added, 1u);
    EXPECT_EQ(outcome.clientsCreated, 0u);
    EXPECT_EQ(c.arrClients().size(), 2u);
}

TEST_F(ControllerImport, WhatIsImportedIsSavedLikeAnyChange) {
    // The fixture's idle save left nothing unsaved, so any later change shows.
    ASSERT_FALSE(c.hasUnsavedChanges());
    c.importSessions({row("Beta", "Shop", 2), row("Acme", "Stock app", 5)});
    // The tables shown afresh save it, as after Add Client; the idle save takes anything left.
    app.idleSaveTimer.runOut();
    EXPECT_FALSE(c.hasUnsavedChanges());

    // Stopping and starting again reloads from the data files. The counts show what was written:
    // one new client, one new project and two new sessions, kept in import order.
    app.stop();
    appController& again = app.start();
    EXPECT_EQ(again.arrClients().size(), 3u);
    EXPECT_EQ(again.arrProjects().size(), 3u);
    ASSERT_EQ(again.storedSessions().size(), 3u);
    EXPECT_EQ(again.storedSessions()[2]->projectIDref(), "P1");
    EXPECT_EQ(again.storedSessions()[2]->startTime(), at(5, 9));
}

TEST_F(ControllerImport, WhatAnImportWouldDoIsToldWithoutChangingAnything) {
    const std::vector<ImportedSession> file = {
        row("Beta", "Shop", 2),      row("beta", "shop", 2),  // the second a duplicate of the first
        row("Acme", "Stock app", 1),                          // stored already
        row("Acme", "Stock app", 3), row("Acme", "Website", 3), row("", "", 4)};
    // Three rows are added: Beta Shop on 2 March, Acme Stock app on 3 March and Acme Website on 3
    // March. The repeated Beta row and the stored 1 March row are the 2 duplicates. Beta is the
    // one new client, and Shop and Acme's Website are the two new projects. Row 5 has no project.
    const ImportOutcome planned = c.planImport(file);
    EXPECT_EQ(planned.added, 3u);
    EXPECT_EQ(planned.duplicates, 2u);
    EXPECT_EQ(planned.clientsCreated, 1u);
    EXPECT_EQ(planned.projectsCreated, 2u);
    EXPECT_EQ(planned.withoutProject, std::vector<std::size_t>{5});
    // Planning leaves the lists, the save state and the undo history as they were.
    EXPECT_EQ(c.arrClients().size(), 2u);
    EXPECT_EQ(c.arrProjects().size(), 2u);
    EXPECT_EQ(c.storedSessions().size(), 1u);
    EXPECT_FALSE(c.hasUnsavedChanges());
    EXPECT_FALSE(c.canUndo());

    // Running the import for real gives the same counts the plan told.
    const ImportOutcome done = c.importSessions(file);
    EXPECT_EQ(done.added, planned.added);
    EXPECT_EQ(done.duplicates, planned.duplicates);
    EXPECT_EQ(done.clientsCreated, planned.clientsCreated);
    EXPECT_EQ(done.projectsCreated, planned.projectsCreated);
}

TEST_F(ControllerImport, AnImportIsOneStepThatUndoAndRedoTakeBackAndMakeAgainOnDisk) {
    // Reads the four data files as raw bytes, so the states before the import, after it, after
    // undo and after redo can be compared exactly.
    const auto files = [&] {
        std::vector<std::string> bytes;
        for (int kind : {kClientsKind, kProjectsKind, kSessionsKind, kInvoicesKind})
            bytes.push_back(test::readFile(app.dataFile(kind)));
        return bytes;
    };
    // The totals are in the files too: worked out before, as any reload of the projects does.
    c.computeTotalTime();
    // Saving the computed totals first makes the "before" bytes match what an undo writes back.
    app.idleSaveTimer.runOut();
    const std::vector<std::string> before = files();
    // The undo depth before the import, to show that the import adds exactly one step.
    const std::size_t stepsBefore = c.editHistory().undoCount();

    const ImportOutcome outcome = c.importSessions(
        {row("Beta", "Shop", 2), row("Acme", "Stock app", 3), row("Acme", "New", 4)});
    ASSERT_EQ(outcome.added, 3u);
    // Saved at once, without waiting for the idle save.
    EXPECT_FALSE(c.hasUnsavedChanges());
    // The import made one client (Beta), two projects (Shop and New) and three sessions, so the
    // clients, projects and sessions files all changed.
    const std::vector<std::string> after = files();
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    EXPECT_EQ(c.editHistory().undoCount(), stepsBefore + 1);
    EXPECT_EQ(c.undoName(), "Import Sessions");

    // Undo removes that client, both projects and all three sessions, and restores P1's total to
    // "1:0:0". After the idle save, the four files are byte for byte as before.
    c.undo();
    app.idleSaveTimer.runOut();
    EXPECT_EQ(c.arrClients().size(), 2u);
    EXPECT_EQ(c.arrProjects().size(), 2u);
    EXPECT_EQ(c.storedSessions().size(), 1u);
    EXPECT_EQ(c.selSessions().size(), 1u);
    EXPECT_EQ(c.arrProjects()[0]->totalTime(), "1:0:0");
    EXPECT_TRUE(files() == before);  // (compared whole: the bytes are long)

    // Redo writes the same bytes as right after the import, so the records it makes again keep the
    // identifiers they had.
    c.redo();
    app.idleSaveTimer.runOut();
    EXPECT_EQ(c.storedSessions().size(), 4u);
    EXPECT_TRUE(files() == after);
    EXPECT_EQ(c.undoName(), "Import Sessions");
}

TEST_F(ControllerImport, ALongImportTellsHowFarItHasCome) {
    std::vector<ImportedSession> rows;
    // 10000 rows on the same day, each start shifted by i seconds, so no two are duplicates and
    // all are added.
    for (int i = 0; i < 10000; ++i) {
        ImportedSession r = row("Acme", "Stock app", 2);
        r.start = *r.start + i;
        rows.push_back(r);
    }
    std::vector<std::pair<std::size_t, std::size_t>> told;
    // Records each progress call as a (done, total) pair.
    const auto note = [&](std::size_t done, std::size_t total) { told.emplace_back(done, total); };
    // Planning reports at least three times and ends with (10000, 10000).
    EXPECT_EQ(c.planImport(rows, note).added, rows.size());
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told.back(), std::make_pair(rows.size(), rows.size()));

    told.clear();
    EXPECT_EQ(c.importSessions(rows, note).added, rows.size());
    ASSERT_GE(told.size(), 4u);
    // During the real import, done never goes down, total stays as first reported, and the last
    // call has done equal to total.
    for (std::size_t i = 1; i < told.size(); ++i) {
        EXPECT_GE(told[i].first, told[i - 1].first);
        EXPECT_EQ(told[i].second, told[0].second);
    }
    EXPECT_EQ(told.back().first, told.back().second);
}

TEST_F(ControllerImport, AnImportThatAddsNothingIsNoStep) {
    // The only row duplicates the stored session, so nothing is added and no undo step is
    // recorded.
    c.importSessions({row("Acme", "Stock app", 1)});
    EXPECT_FALSE(c.canUndo());
}

}  // namespace
}  // namespace billable
