/*
 * Tests the controller's notes sheet. Raising it copies the notes of the session selected on the
 * sessions tab (index 2) or the all-sessions tab (index 3) into the entry field and opens the
 * sheet. Closing it writes the typed text back to that same session object. Each test starts with
 * two stored sessions of earlier runs and one quick-timer session, which is also the last stored
 * one. The sheet's event list records order-out and end, and the log records the end with its
 * return code.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "support/headless/headless_app.h"
#include "support/headless/headless_records.h"
#include "support/test_support.h"

namespace billable {
namespace {

// Two stored sessions of earlier runs and one of this run (also stored, last).
class ControllerNotesSheet : public ::testing::Test {
protected:
    // The controller is a reference taken from start(), which runs after app is built because
    // members initialise in declaration order.
    HeadlessApp app{test::makeTempDirForCurrentTest()};
    appController& c = app.start();
    SessionPtr older1, older2, current;

    void SetUp() override {
        // Both older sessions share project P1 and times 0.0 to 1.0, so only their identifiers and
        // notes tell which one the sheet wrote.
        older1 = makeSession(c.recordContext(), "P1", 0.0, 1.0, "1");
        older2 = makeSession(c.recordContext(), "P1", 0.0, 1.0, "2");
        older1->setTxtNotes(std::string("first notes"));
        older2->setTxtNotes(std::string("second notes"));
        c.setStoredSessions({older1, older2});
        // No session of this run existed before, so the quick timer's session is arrSessions()[0].
        c.quickTimerStart();
        current = c.arrSessions()[0];
        current->setTxtNotes(std::string("current notes"));
    }
    void typeAndClose(const std::string& text) {
        app.txtNotesEntry.setString(text);
        c.endNotesWindow();
    }
};

TEST_F(ControllerNotesSheet, NotesOfThisRunsSessionAreWrittenBackToTheSharedObject) {
    app.tabView.forceSelectedIndex(2);
    app.sessionsView.selectRow(0);
    c.raiseNotesWindow();
    EXPECT_EQ(app.txtNotesEntry.string(), "current notes");
    EXPECT_TRUE(app.sheets.isOpen(app.notesWindow));

    // Clearing the log leaves only the lines the close writes.
    app.log.clear();
    typeAndClose("typed on the sessions tab");
    EXPECT_FALSE(app.sheets.isOpen(app.notesWindow));
    EXPECT_EQ(current->txtNotes(), "typed on the sessions tab");
    // The stored list holds the same object, so the typed notes show there too.
    EXPECT_EQ(c.storedSessions().back()->txtNotes(), "typed on the sessions tab");
    EXPECT_EQ(app.log.lines(), std::vector<std::string>({"sheet ended: code = 1"}));
    const auto& events = app.sheets.events();
    // The first event (opening) is not checked; order-out and end follow it.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, SheetEvent::Kind::OrderOut);
    EXPECT_EQ(events[2].kind, SheetEvent::Kind::End);
    EXPECT_EQ(events[2].returnCode, 1);
}

TEST_F(ControllerNotesSheet, OnTheAllSessionsTabTheStoredSessionOfTheRowIsShownAndWritten) {
    app.tabView.forceSelectedIndex(3);
    app.allSessionsView.selectRow(1);
    // Raised by action name, so the action dispatch path reaches the same method.
    c.sendAction("raiseNotesWindow:");
    EXPECT_EQ(app.txtNotesEntry.string(), "second notes");
    // The sheet is modal, but whatever changes meanwhile, the shown session is the one written.
    app.allSessionsView.selectRow(0);
    typeAndClose("typed on the all-sessions tab");
    EXPECT_EQ(older2->txtNotes(), "typed on the all-sessions tab");
    EXPECT_EQ(older1->txtNotes(), "first notes");
}

TEST_F(ControllerNotesSheet, WithoutAValidRowItBeepsAndOnOtherTabsItDoesNothing) {
    // Each pair is a tab and a row: no selection, or a row past the end (the sessions tab has one
    // row, all-sessions has three).
    const std::vector<std::pair<int, int>> tabAndRow = {{2, -1}, {2, 1}, {3, -1}, {3, 3}};
    for (const auto& [tab, row] : tabAndRow) {
        app.tabView.forceSelectedIndex(tab);
        HeadlessTableView& table = tab == 2 ? app.sessionsView : app.allSessionsView;
        if (row < 0)
            table.deselectAll();
        else
            table.selectRow(row);
        c.raiseNotesWindow();
    }
    // One beep for each of the four invalid selections.
    EXPECT_EQ(app.alerts.beeps(), 4);
    // Tabs 0, 1 and 4 have no notes sheet, so raising there neither beeps nor opens a sheet.
    for (const int tab : {0, 1, 4}) {
        app.tabView.forceSelectedIndex(tab);
        c.raiseNotesWindow();
    }
    EXPECT_EQ(app.alerts.beeps(), 4);
    EXPECT_TRUE(app.sheets.events().empty());
}

TEST_F(ControllerNotesSheet, TheInvoiceSheetsEndChangesNoSession) {
    app.tabView.forceSelectedIndex(4);
    app.log.clear();
    HeadlessWindow invoiceWindow("invoice");
    // Ending a sheet that is not the notes window logs the invoice line and its code and leaves
    // every session's notes as they were.
    c.sheetDidEnd(invoiceWindow, 0, nullptr);
    EXPECT_EQ(app.log.lines(),
              std::vector<std::string>({"Invoice sheet", "sheet ended: code = 0"}));
    EXPECT_EQ(current->txtNotes(), "current notes");
}

}  // namespace
}  // namespace billable
