#include "controller/app_controller.h"

namespace billable {

namespace {

// Stores `typed` unless the field already shows it (an absent text shows as empty): a sheet
// that was only looked at changes nothing before it closes.
template <class R>
void storeTyped(R& record, const OptText& (R::*get)() const, void (R::*set)(OptText),
                const std::string& typed) {
    if ((record.*get)().value_or(std::string()) != typed) (record.*set)(typed);
}

}  // namespace

void appController::watchForIdleSave() {
    context_->marks().watchNextChange([this] { idleSaveWanted(); });
}

void appController::idleSaveWanted() {
    OneShotTimer* timer = services_.idleSaveTimer;
    if (!timer || !dataFilesLoaded_ || terminating_ || timer->isActive()) return;
    timer->start(kIdleSaveDelayMs, [this] { idleSave(); });
}

void appController::textDidChange(Sender) {
    idleSaveWanted();
}

bool appController::hasUnsavedChanges() const {
    return store_.hasUnsavedChanges() || store_.billingUnsaved(billing_.version());
}

void appController::sheetTextsIntoRecords() {
    if (notesSession_ && outlets_.txtNotesEntry) {
        RecordEditStart edit(notesSession_, context_->marks());
        storeTyped(*notesSession_, &Session::txtNotes, &Session::setTxtNotes,
                   outlets_.txtNotesEntry->string());
        recordNotesTyping(edit);
    }
    const InvoiceSheetOutlets& sheet = outlets_.invoiceSheet;
    if (invoiceOnSheet_ && sheet.txtServices) {
        RecordEditStart edit(invoiceOnSheet_, context_->marks());
        storeTyped(*invoiceOnSheet_, &Invoice::invoiceNotes, &Invoice::setInvoiceNotes,
                   sheet.txtServices->string());
        recordInvoiceTyping(edit, "stepTypingServices");
    }
    if (invoiceOnSheet_ && sheet.txtMaterials) {
        RecordEditStart edit(invoiceOnSheet_, context_->marks());
        storeTyped(*invoiceOnSheet_, &Invoice::invoiceMaterials, &Invoice::setInvoiceMaterials,
                   sheet.txtMaterials->string());
        recordInvoiceTyping(edit, "stepTypingMaterials");
    }
}

void appController::recordNotesTyping(RecordEditStart<Session>& edit) {
    recordStep(edit.step(text("stepTypingNotes"), {std::nullopt, {notesSession_.get()}}),
               notesRunTag_);
}

void appController::recordInvoiceTyping(RecordEditStart<Invoice>& edit, std::string_view nameKey) {
    recordStep(edit.step(text(nameKey), {Tab::Invoices, {invoiceOnSheet_.get()}}), invoiceRunTag_);
}

void appController::idleSave() {
    if (!dataFilesLoaded_ || terminating_) return;
    // The texts written here are saved right below; they need no countdown of their own.
    context_->marks().watchNextChange({});
    sheetTextsIntoRecords();
    // A journal grown long is folded into its file while nothing else happens.
    const bool fold = store_.journalBytes() > kFoldJournalBytes;
    if (fold) store_.foldJournalAtNextSave();
    if (fold || hasUnsavedChanges()) postDataAdded();
    watchForIdleSave();
}

}  // namespace billable
