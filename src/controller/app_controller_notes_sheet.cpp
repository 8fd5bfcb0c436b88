/*
 * Opens a modal notes sheet for the selected session on the Sessions or All Sessions tab and
 * writes the typed notes back when the sheet ends. raiseNotesWindow fills the entry from the
 * session and keeps it in notesSession_. endNotesWindow only closes the sheet. sheetDidEnd records
 * the notes as an edit unless the Invoices tab is selected. It then clears notesSession_ or
 * invoiceOnSheet_, whichever belongs to the ended window.
 */
#include "controller/app_controller.h"

namespace billable {

SessionPtr appController::sessionForNotes() const {
    const TableView* table = nullptr;
    const SessionList* list = nullptr;
    const std::optional<Tab> tab = selectedTab();
    if (tab == Tab::Sessions) {
        table = outlets_.sessionsView;
        list = &arrSessions_.items();
    } else if (tab == Tab::AllSessions) {
        // Row r of the all-sessions table is entry r of the stored list.
        table = outlets_.allSessionsView;
        list = &storedSessions_.items();
    } else {
        return nullptr;
    }
    const int row = selectedRowOf(table);
    // A negative or out-of-range row gives null.
    if (row < 0 || static_cast<std::size_t>(row) >= list->size()) return nullptr;
    return (*list)[row];
}

void appController::raiseNotesWindow(Sender) {
    const std::optional<Tab> tab = selectedTab();
    // On any other tab nothing happens, not even a beep.
    if (tab != Tab::Sessions && tab != Tab::AllSessions) return;
    const SessionPtr session = sessionForNotes();
    if (!session) {
        services_.alerts.beep();
        return;
    }
    // Here the empty selection is checked and beeped before the already-open check.
    if (notesSession_ || !outlets_.notesWindow || !outlets_.txtNotesEntry || !outlets_.mainTabView)
        return;
    outlets_.txtNotesEntry->setString(session->txtNotes().value_or(""));
    // The sheet is modal, so the session shown is the one written back: keep that very object.
    notesSession_ = session;
    notesRunTag_ = editHistory_.newRunTag();
    services_.sheets.beginSheet(
        *outlets_.notesWindow, outlets_.mainTabView->window(),
        [this](Window& sheet, int returnCode) { sheetDidEnd(sheet, returnCode, nullptr); });
}

void appController::endNotesWindow(Sender) {
    if (!outlets_.notesWindow) return;
    services_.sheets.orderOut(*outlets_.notesWindow);
    services_.sheets.endSheet(*outlets_.notesWindow, 1);
}

void appController::sheetDidEnd(Window& sheet, int returnCode, void*) {
    // With the Invoices tab selected only a line is logged, since endInvoiceWindow already wrote
    // the invoice texts.
    if (selectedTab() == Tab::Invoices) {
        logLine("Invoice sheet");
    } else if (notesSession_ && outlets_.txtNotesEntry) {
        RecordEditStart edit(notesSession_, context_->marks());
        notesSession_->setTxtNotes(outlets_.txtNotesEntry->string());
        recordNotesTyping(edit);
    }
    // Both resets match the ended window by address.
    if (&sheet == outlets_.notesWindow) notesSession_.reset();
    if (&sheet == outlets_.invoiceSheet.invoiceWindow) invoiceOnSheet_.reset();
    logLine("sheet ended: code = " + std::to_string(returnCode));
}

}  // namespace billable
