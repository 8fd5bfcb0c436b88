/*
 * Drives the modal invoice sheet. raiseInvoiceWindow fills the sheet's fields for the selected
 * invoice and keeps that invoice in invoiceOnSheet_ until sheetDidEnd clears it. endInvoiceWindow
 * writes the services and materials texts back to it as recorded edits before closing the sheet.
 * Printing and saving as PDF both render the sheet's invoice box. Only a print that neither failed
 * nor was cancelled, or a PDF that was written, calls issueShownInvoice. profileForSheet reads the
 * first business profile and alerts when the list is unreadable, empty or the profile has no name.
 */
#include "controller/app_controller.h"
#include "controller/controller_text.h"
#include "controller/home_folder.h"
#include "controller/invoice_sheet_fields.h"
#include "controller/issued_invoice.h"
#include "controller/read_only_list.h"

namespace billable {

namespace {

// The print settings' margins for the invoice, in points; the bottom margin stays as it is.
constexpr PrintMargins kInvoiceMargins{0.1, 1.0, 1.0};

// "Invoice 12.pdf", with characters no file name may hold replaced.
std::string suggestedPdfName(const InvoicePtr& invoice) {
    // A null invoice or one with no number gives an empty text, and so the plain "Invoice.pdf".
    std::string number = invoice && invoice->invoiceNumber() ? *invoice->invoiceNumber() : "";
    // A slash or NUL becomes '-', so the number "12/7" gives "Invoice 12-7.pdf".
    for (char& c : number)
        if (c == '/' || c == '\0') c = '-';
    return number.empty() ? "Invoice.pdf" : "Invoice " + number + ".pdf";
}

// A name typed without any extension gets ".pdf".
std::string withPdfExtension(const std::string& path) {
    // A dot counts as an extension only after the last slash: "docs/a.b/inv" gets ".pdf" added,
    // while "inv.v2" is kept as it is.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
    return path + ".pdf";
}

}  // namespace

// Null when no row is selected (a negative row) or the row lies past the invoice list.
InvoicePtr appController::selectedInvoice() const {
    const int row = selectedRowOf(outlets_.invoicesView);
    if (row < 0 || static_cast<std::size_t>(row) >= arrInvoices_.size()) return nullptr;
    return arrInvoices_[row];
}

ProfilePtr appController::profileForSheet() {
    const auto alert = [this](const std::string& message) {
        services_.alerts.runAlertPanel(text("profCheck"), message, text("s0K"), std::nullopt,
                                       std::nullopt);
    };
    // Without a data file path the result is null and no alert is shown.
    const std::optional<std::string> path = pathForDataFile(kProfilesKind);
    if (!path) return nullptr;
    const ReadOnlyList<Profile> list =
        readListReadOnly<Profile>(*path, rootKey(kProfilesKind), context_);
    if (list.error) {
        logWarning("The business profile could not be read: " + *list.error);
        alert(withArguments(text("profUnreadableMsg"), {*list.error}));
        return nullptr;
    }
    if (list.records.empty()) {
        alert(text("profCheckMsg"));
        return nullptr;
    }
    // Only the first record is used. A profile without a name is still returned after its alert.
    const ProfilePtr& profile = list.records.front();
    // An absent name is as unfilled as an empty one.
    if (profile->profileName().value_or(std::string()).empty()) alert(text("profNameCheckMsg"));
    return profile;
}

void appController::raiseInvoiceWindow(Sender) {
    if (selectedTab() != Tab::Invoices) return;
    const InvoiceSheetOutlets& sheet = outlets_.invoiceSheet;
    // If a sheet is already open or an outlet is missing, the call returns quietly, without the
    // beep an empty selection gets.
    if (invoiceOnSheet_ || !sheet.invoiceWindow || !outlets_.mainTabView) return;
    const InvoicePtr invoice = selectedInvoice();
    if (!invoice) {
        services_.alerts.beep();
        return;
    }
    // An issued invoice shows what it was issued with, whatever changed since.
    const auto* issued = billing_.issuedTexts(*invoice);
    sheetFields_ = issued ? fieldsFromRecorded(*issued) : currentSheetFields(*invoice, true);
    showInvoiceSheetFields(sheetFields_, sheet);
    // The sheet is modal, so the invoice shown is the one its texts are written back to.
    invoiceOnSheet_ = invoice;
    invoiceRunTag_ = editHistory_.newRunTag();
    showIssuedNote();
    services_.sheets.beginSheet(
        *sheet.invoiceWindow, outlets_.mainTabView->window(),
        [this](Window& window, int returnCode) { sheetDidEnd(window, returnCode, nullptr); });
}

void appController::endInvoiceWindow(Sender) {
    const InvoiceSheetOutlets& sheet = outlets_.invoiceSheet;
    if (!sheet.invoiceWindow) return;
    // Each text gets its own RecordEditStart, so services and materials become two separate typing
    // steps. A missing text view skips only its own write.
    if (invoiceOnSheet_ && sheet.txtServices) {
        RecordEditStart edit(invoiceOnSheet_, context_->marks());
        invoiceOnSheet_->setInvoiceNotes(sheet.txtServices->string());
        recordInvoiceTyping(edit, "stepTypingServices");
    }
    if (invoiceOnSheet_ && sheet.txtMaterials) {
        RecordEditStart edit(invoiceOnSheet_, context_->marks());
        invoiceOnSheet_->setInvoiceMaterials(sheet.txtMaterials->string());
        recordInvoiceTyping(edit, "stepTypingMaterials");
    }
    // The texts are written back first, while invoiceOnSheet_ still names the invoice. sheetDidEnd
    // resets it for this window.
    services_.sheets.orderOut(*sheet.invoiceWindow);
    services_.sheets.endSheet(*sheet.invoiceWindow, 1);
}

void appController::print(Sender) {
    View* box = outlets_.invoiceSheet.invoiceBox;
    if (!box) return;
    const PrintResult result = services_.printing.printView(*box, kInvoiceMargins);
    // A failure alerts with the printer's error. A cancelled print does nothing, and only a
    // finished print issues the invoice.
    if (!result.ok) {
        logWarning("Printing failed: " + result.error);
        services_.alerts.runAlertPanel(text("printFailed"),
                                       withArguments(text("printFailedMsg"), {result.error}),
                                       text("sOK"), std::nullopt, std::nullopt);
    } else if (!result.cancelled) {
        issueShownInvoice();
    }
}

void appController::saveInvoiceAsPDF(Sender) {
    View* box = outlets_.invoiceSheet.invoiceBox;
    if (!box) return;
    PanelOptions options;
    options.title = text("pdfPanelTitle");
    options.folder = userHomeFolder();
    // With no invoice on the sheet this falls back to "Invoice.pdf".
    options.suggestedName = suggestedPdfName(invoiceOnSheet_);
    options.filters = {{text("pdfFilter"), {"*.pdf"}}};
    options.defaultExtension = "pdf";
    const std::optional<std::string> chosen = services_.panels.runSavePanel(options);
    if (!chosen) return;
    // Whatever extension the panel applies, a name typed without one still gets ".pdf" here.
    const std::string path = withPdfExtension(*chosen);
    const PrintResult result = services_.printing.saveViewAsPdf(*box, path);
    if (!result.ok) {
        logWarning("PDF not saved: " + result.error);
        services_.alerts.runAlertPanel(text("pdfFailed"),
                                       withArguments(text("pdfFailedMsg"), {path, result.error}),
                                       text("sOK"), std::nullopt, std::nullopt);
    } else {
        // A written PDF issues the invoice just as a finished print does.
        issueShownInvoice();
    }
}

}  // namespace billable
