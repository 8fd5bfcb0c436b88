#include "controller/app_controller.h"

namespace billable {

SessionPtr appController::sessionForNotes() const {
    const TableView* table = nullptr;
    const SessionList* list = nullptr;
    switch (getSelTabIndex()) {
        case kSessionsTab:
            table = outlets_.sessionsView;
            list = &arrSessions_;
            break;
        case kAllSessionsTab:
            // Row r of the all-sessions table is entry r of the stored list.
            table = outlets_.allSessionsView;
            list = &storedSessions_;
            break;
        default:
            return nullptr;
    }
    const int row = selectedRowOf(table);
    if (row < 0 || static_cast<std::size_t>(row) >= list->size()) return nullptr;
    return (*list)[row];
}

void appController::raiseNotesWindow(Sender) {
    const int tab = getSelTabIndex();
    if (tab != kSessionsTab && tab != kAllSessionsTab) return;
    const SessionPtr session = sessionForNotes();
    if (!session) {
        services_.alerts.beep();
        return;
    }
    if (notesSession_ || !outlets_.notesWindow || !outlets_.txtNotesEntry || !outlets_.mainTabView)
        return;
    outlets_.txtNotesEntry->setString(session->txtNotes().value_or(""));
    // The sheet is modal, so the session shown is the one written back: keep that very object.
    notesSession_ = session;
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
    if (getSelTabIndex() == kInvoicesTab) {
        logLine("Invoice sheet");
    } else if (notesSession_ && outlets_.txtNotesEntry) {
        notesSession_->setTxtNotes(outlets_.txtNotesEntry->string());
    }
    if (&sheet == outlets_.notesWindow) notesSession_.reset();
    logLine("sheet ended: code = " + std::to_string(returnCode));
}

}  // namespace billable
