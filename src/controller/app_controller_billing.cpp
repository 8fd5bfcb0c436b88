/*
 * Connects the controller's tables to the billing model. It turns a project's unbilled sessions
 * into a new invoice, loads and saves the billing file, serves and accepts the computed cells of
 * the projects, sessions and invoices tabs, and records the texts an invoice page is issued with.
 * A typed cell goes to setBillingValueUndoably, which snapshots the invoice's state and paid day,
 * lets setBillingValue change them, and records a BillingStateStep only if the snapshot moved.
 * issueShownInvoice and reissueInvoice share invoiceOnSheet_ and sheetFields_ and both end in
 * recordSheetAsIssued.
 */
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "controller/app_controller.h"
#include "controller/controller_text.h"
#include "controller/invoice_page_texts.h"
#include "controller/invoice_sheet_fields.h"
#include "controller/issued_invoice.h"
#include "controller/project_totals.h"
#include "controller/read_only_list.h"

namespace billable {

namespace {

// Lowercases every byte and trims trailing whitespace of any kind, but only leading spaces and
// tabs. For example, "  Paid \n" becomes "paid", so typed state names match regardless of case or
// padding.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    out.erase(0, out.find_first_not_of(" \t"));
    return out;
}

}  // namespace

// ---- billed and unbilled time

void appController::invoiceUnbilledTime(Sender) {
    const ProjectPtr project = selectedProject();
    if (!project) {
        showOneButtonAlert("selProject", "selProjInvoice");
        return;
    }
    // A project without an identifier is looked up under an empty view.
    std::vector<SessionPtr> sessions =
        billing_.unbilledSessions(project->projectID() ? project->projectID()->view() : "");
    // A project with no identifier counts as having nothing unbilled, whatever the empty-view
    // lookup returned.
    if (!project->projectID() || sessions.empty()) {
        services_.alerts.runAlertPanel(
            text("nothingUnbilled"),
            withArguments(text("nothingUnbilledMsg"), {project->projectName().value_or("")}),
            text("sOK"), std::nullopt, std::nullopt);
        return;
    }
    // When no invoice number is left, nothing is created.
    std::optional<std::string> number = billing_.createInvoiceNumber();
    if (!number) {
        showOneButtonAlert("invoiceNumbersUsedUp", "invoiceNumbersUsedUpMsg");
        return;
    }
    // A session read from a file that gave it no identifier gets one, so the invoice can name it.
    if (std::any_of(sessions.begin(), sessions.end(),
                    [](const SessionPtr& s) { return !s->sessionID(); })) {
        // Holds the identifiers of every stored session, so new ones cannot repeat an existing
        // one.
        std::unordered_set<std::string> taken;
        for (const SessionPtr& s : storedSessions_)
            if (s && s->sessionID()) taken.insert(s->sessionID()->str());
        for (const SessionPtr& s : sessions) {
            if (s->sessionID()) continue;
            std::string id = createUniqueID(
                [&](const std::string& candidate) { return taken.contains(candidate); });
            // Each new identifier joins the set at once, so two sessions in this batch cannot
            // receive the same one.
            taken.insert(id);
            s->setSessionID(std::move(id));
        }
    }
    // The invoice is appended before the step is recorded and before showNewRow, which selects the
    // last row.
    arrInvoices_.push_back(billing_.invoiceForSessions(*project, sessions, std::move(*number)));
    recordStep(additionStep(text("stepInvoiceUnbilled"), Tab::Invoices, arrInvoices_));

    reload(outlets_.invoicesView);
    selectTab(Tab::Invoices);
    // Selects the new last row and focuses its "invoiceRate" cell.
    showNewRow(outlets_.invoicesView, arrInvoices_.size(), "invoiceRate");
}

// ---- the billing file

void appController::loadBillingFile(bool invoicesRead) {
    std::vector<BillingEntry> entries;
    // When loading fails, billing_ keeps what it had and nothing is marked as saved.
    if (!store_.loadBilling(entries)) return;
    // The count is taken before the entries are moved away, for the comparison after restore.
    const std::size_t read = entries.size();
    billing_.restore(std::move(entries), !invoicesRead);
    // Entries of invoices that are gone are dropped: the file then holds more than the bills
    // do, and the next save writes them.
    if (billing_.entries().size() == read) store_.takeLoadedBillingAsSaved(billing_.version());
}

bool appController::saveBillingFile() {
    // Until loadDataFiles has finished, nothing is saved and the result is false, so lists held
    // before loading are never written.
    if (!dataFilesLoaded_) return false;
    // The entries are handed over as a function, not a copy, leaving it to the store when to read
    // them.
    store_.saveBilling(billing_.version(), [this] { return billing_.entries(); });
    // When writes run on a thread this is true at once; otherwise it is tellFinishedSaves' result.
    return store_.writesOnThread() || tellFinishedSaves();
}

// ---- cells worked out by billing

std::optional<Value> appController::billingValue(Tab tab, std::string_view key, int row) const {
    // Return convention: nullopt means the column is not billing's, and the caller reads the
    // record instead. An empty Value means a billing column with a missing row.
    const auto inRange = [row](const auto& list) {
        return row >= 0 && static_cast<std::size_t>(row) < list.size() && list[row];
    };
    if (tab == Tab::Projects && key == kUnbilledColumn) {
        if (!inRange(arrProjects_)) return Value();
        const OptText& id = arrProjects_[row]->projectID();
        // A project without an identifier shows the text for 0 seconds.
        return Value::text(durationText(id ? billing_.unbilledSeconds(id->view()) : 0));
    }
    if ((tab == Tab::Sessions || tab == Tab::AllSessions) && key == kInvoicedByColumn) {
        // The Sessions tab reads arrSessions_, while AllSessions reads selSessions_.
        const SessionList& list = tab == Tab::Sessions ? arrSessions_.items() : selSessions_;
        if (!inRange(list)) return Value();
        const Invoice* invoice = billing_.invoiceCovering(*list[row]);
        // A session that no invoice covers shows an empty cell.
        return invoice ? Value::fromOptional(invoice->invoiceNumber()) : Value();
    }
    if (tab != Tab::Invoices) return std::nullopt;
    if (key != kStateColumn && key != kDueDateColumn && key != kDatePaidColumn) return std::nullopt;
    if (!inRange(arrInvoices_)) return Value();
    const Invoice& invoice = *arrInvoices_[row];
    if (key == kDueDateColumn) return Value::fromOptional(billing_.dueDate(invoice));
    if (key == kDatePaidColumn) return Value::fromOptional(OptDate(billing_.datePaid(invoice)));
    // Only the state column reaches this line, since the other keys returned above.
    return Value::text(invoiceStateText(invoice));
}

std::string appController::invoiceStateText(const Invoice& invoice) const {
    // Overdue is checked first, so an overdue invoice shows that text whatever its stored state.
    if (billing_.overdue(invoice)) return text("stateOverdue");
    switch (billing_.state(invoice)) {
        case InvoiceState::Draft:
            return text("stateDraft");
        case InvoiceState::Issued:
            return text("stateIssued");
        case InvoiceState::Paid:
            return text("statePaid");
    }
    // Reached only for a value outside the three listed states.
    return {};
}

// False means not a billing column, so the generic record edit runs. True means handled, including
// bad rows, rejected text and unchanged states.
bool appController::setBillingValue(Tab tab, const Value& value, std::string_view key, int row) {
    if (tab != Tab::Invoices) return false;
    if (key != kStateColumn && key != kDatePaidColumn) return false;
    // A bad row still returns true, so the caller does not set the key on some other path.
    if (row < 0 || static_cast<std::size_t>(row) >= arrInvoices_.size() || !arrInvoices_[row])
        return true;
    const InvoicePtr& invoice = arrInvoices_[row];
    if (key == kDatePaidColumn) {
        // A paid date makes the invoice paid; clearing it leaves it issued.
        if (const OptDate day = context_->calendar().normalise(value.toOptDate()))
            billing_.setState(invoice, InvoiceState::Paid, *day);
        else if (billing_.state(*invoice) == InvoiceState::Paid)
            billing_.setState(invoice, InvoiceState::Issued);
        idleSaveWanted();
        return true;
    }
    // A non-text value is treated as empty text.
    const std::string typed = lowered(value.isText() ? value.asText().view() : "");
    std::optional<InvoiceState> state;
    // A state matches either its displayed text or stateName, compared after lowered. If two
    // matched, the later one would win.
    for (InvoiceState s : {InvoiceState::Draft, InvoiceState::Issued, InvoiceState::Paid}) {
        const char* key2 = s == InvoiceState::Draft    ? "stateDraft"
                           : s == InvoiceState::Issued ? "stateIssued"
                                                       : "statePaid";
        if (typed == lowered(text(key2)) || typed == stateName(s)) state = s;
    }
    // Overdue is not a state of its own: typed, it leaves an issued invoice as it is.
    if (!state && typed == lowered(text("stateOverdue")) &&
        billing_.state(*invoice) == InvoiceState::Issued)
        return true;
    if (!state) {
        showOneButtonAlert("stateUnknown", "stateUnknownMsg");
        return true;
    }
    // Typing the current state changes nothing and asks for no save.
    if (*state == billing_.state(*invoice)) return true;
    // An invoice marked issued by hand is issued with what its page shows now.
    if (*state != InvoiceState::Draft && !billing_.issuedTexts(*invoice))
        billing_.issue(invoice, recordedTexts(currentSheetFields(*invoice, false)));
    // If today cannot be normalised, the state is set with no day.
    const OptDate today = context_->calendar().normalise(services_.clock.now());
    billing_.setState(invoice, *state, today ? std::optional<Date>(*today) : std::nullopt);
    idleSaveWanted();
    return true;
}

// ---- issued invoices

InvoiceSheetFields appController::currentSheetFields(const Invoice& invoice, bool alertOnProfile) {
    ProfilePtr profile;
    // With alerts allowed, profileForSheet chooses the profile. Otherwise the first record of the
    // profiles file is read without alerts, leaving no profile when the file is missing,
    // unreadable or empty.
    if (alertOnProfile) {
        profile = profileForSheet();
    } else if (const auto path = pathForDataFile(kProfilesKind)) {
        const ReadOnlyList<Profile> list =
            readListReadOnly<Profile>(*path, rootKey(kProfilesKind), context_);
        if (!list.error && !list.records.empty()) profile = list.records.front();
    }
    const int dateFormat = services_.settings.getDateFormatSetting();
    // Fields come from the invoice, profile and clients first; the due date and billing texts are
    // added after.
    InvoiceSheetFields fields = invoiceSheetFields(invoice, profile.get(), arrClients_, dateFormat,
                                                   services_.settings.invoiceImage());
    addBillingTexts(fields, invoice, profile.get(), arrClients_,
                    readBillingSettings(services_.settings), billing_.dueDate(invoice), dateFormat);
    return fields;
}

void appController::issueShownInvoice() {
    // Only the first issue records texts, so an invoice already issued keeps its own.
    if (!invoiceOnSheet_ || billing_.issuedTexts(*invoiceOnSheet_)) return;
    recordSheetAsIssued();
}

void appController::recordSheetAsIssued() {
    // The sheet's typed texts go into this copy only, leaving sheetFields_ as built.
    InvoiceSheetFields fields = sheetFields_;
    // The two texts typed on the sheet are on the page too.
    const InvoiceSheetOutlets& sheet = outlets_.invoiceSheet;
    if (sheet.txtServices) fields.services = sheet.txtServices->string();
    if (sheet.txtMaterials) fields.materials = sheet.txtMaterials->string();
    billing_.issue(invoiceOnSheet_, recordedTexts(fields));
    showIssuedNote();
    reload(outlets_.invoicesView);
    idleSaveWanted();
}

void appController::reissueInvoice(Sender) {
    if (!invoiceOnSheet_) return;
    // What the page says now: the invoice's record and today's profile, client and settings.
    const InvoiceSheetOutlets& sheet = outlets_.invoiceSheet;
    // The typed texts are written into the invoice first, so currentSheetFields reads them back
    // into the rebuilt page.
    if (sheet.txtServices) invoiceOnSheet_->setInvoiceNotes(sheet.txtServices->string());
    if (sheet.txtMaterials) invoiceOnSheet_->setInvoiceMaterials(sheet.txtMaterials->string());
    sheetFields_ = currentSheetFields(*invoiceOnSheet_, false);
    showInvoiceSheetFields(sheetFields_, sheet);
    recordSheetAsIssued();
}

void appController::showIssuedNote() {
    TextField* note = outlets_.invoiceSheet.txtIssuedNote;
    if (!note) return;
    const std::optional<Date> issued =
        invoiceOnSheet_ ? billing_.issuedOn(*invoiceOnSheet_) : std::nullopt;
    // With no invoice on the sheet, or one never issued, the note is blanked.
    if (!issued) {
        note->setStringValue("");
        return;
    }
    // The issue day is shown with a two-digit year, day or month first as the date-format setting
    // says.
    const std::string day =
        twoDigitYearDate(issued, dayFirstSetting(services_.settings.getDateFormatSetting()));
    note->setStringValue(withArguments(text("issuedSheetNote"), {day}));
}

namespace {

// A state or paid day typed into the invoices table: kept by Billing, not in the invoice record,
// so the step sets the state back and forth itself.
class BillingStateStep final : public EditStep {
public:
    // The snapshot on both sides of an edit: the state and the paid day, if any.
    struct State {
        InvoiceState state;
        std::optional<Date> paidOn;
    };
    BillingStateStep(Billing& billing, InvoicePtr invoice, std::string name, State before,
                     State after, std::function<void()> changed)
        : billing_(billing),
          invoice_(std::move(invoice)),
          name_(std::move(name)),
          before_(before),
          after_(after),
          changed_(std::move(changed)) {}
    std::string name() const override { return name_; }
    void apply() override { set(after_); }
    void revert() override { set(before_); }
    // Points the edit history at the invoices tab and this invoice.
    EditTarget target() const override { return {Tab::Invoices, {invoice_.get()}}; }

private:
    // Both apply and revert run the changed callback after restoring, so each undo or redo asks
    // for a save.
    void set(const State& state) {
        billing_.setState(invoice_, state.state, state.paidOn);
        changed_();
    }

    Billing& billing_;
    InvoicePtr invoice_;
    std::string name_;
    State before_, after_;
    std::function<void()> changed_;
};

}  // namespace

bool appController::setBillingValueUndoably(Tab tab, const Value& value, const TableColumn& column,
                                            int row) {
    // Null for other tabs and out-of-range rows; then no step is ever recorded.
    const InvoicePtr invoice =
        tab == Tab::Invoices && row >= 0 && static_cast<std::size_t>(row) < arrInvoices_.size()
            ? arrInvoices_[static_cast<std::size_t>(row)]
            : nullptr;
    const auto stateOf = [this](const Invoice& i) {
        return BillingStateStep::State{billing_.state(i), billing_.datePaid(i)};
    };
    const std::optional<BillingStateStep::State> before =
        invoice ? std::optional(stateOf(*invoice)) : std::nullopt;
    // A false result means not a billing column, which the caller then edits as a record field.
    if (!setBillingValue(tab, value, column.identifier, row)) return false;
    if (!invoice || !before) return true;
    const BillingStateStep::State after = stateOf(*invoice);
    // An edit that changed neither field records no step. For example, retyping "paid" on a paid
    // invoice, or text that raised the unknown-state alert.
    if (after.state == before->state && after.paidOn == before->paidOn) return true;
    // The step is named after the column, and recordCellEdit decides whether it joins the column's
    // current edit run.
    recordCellEdit(std::make_unique<BillingStateStep>(billing_, invoice, typingStepName(column),
                                                      *before, after, [this] { idleSaveWanted(); }),
                   column);
    return true;
}

}  // namespace billable
