#include <limits>

#include "controller/app_controller.h"
#include "controller/invoice_sheet_fields.h"
#include "controller/project_totals.h"
#include "controller/row_removal.h"
#include "model/money.h"

namespace billable {

namespace {

// One line of the services text: a line break, the session's day (always month first), " - "
// and its notes. A part that is absent is logged and left empty; the line is kept.
void appendServicesLine(std::string& text, const Session& session, Log& log) {
    const std::string day = twoDigitYearDate(session.sessionDate(), false);
    if (day.empty())
        log.line("main: Caught NSInvalidArgumentException: a session of the invoice has no date");
    if (!session.txtNotes())
        log.line("main: Caught NSInvalidArgumentException: a session of the invoice has no notes");
    text += '\n';
    text += day;
    text += " - ";
    if (session.txtNotes()) text += *session.txtNotes();
}

}  // namespace

std::pair<std::string, std::int64_t> appController::servicesAndSeconds(
    const std::string& projectID) {
    std::string services;
    std::int64_t seconds = 0;
    for (const SessionPtr& session : storedSessions_) {
        if (!session || session->projectIDref() != projectID) continue;
        appendServicesLine(services, *session, services_.log);
        seconds = saturatingAdd(seconds, wholeSecondsOf(*session));
    }
    return {std::move(services), seconds};
}

std::optional<std::string> appController::createInvoiceNumber() const {
    std::int32_t highest = 0;
    for (const InvoicePtr& invoice : arrInvoices_) {
        if (invoice && invoice->invoiceNumber())
            highest = std::max(highest, intValue(*invoice->invoiceNumber()));
    }
    if (highest == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return std::to_string(highest + 1);
}

void appController::addInvoice(Sender) {
    const int row = selectedRowOf(outlets_.tableView);
    if (row < 0 || static_cast<std::size_t>(row) >= arrProjects_.size() || !arrProjects_[row]) {
        showOneButtonAlert("selProject", "selProjInvoice");
        return;
    }
    const std::optional<std::string> number = createInvoiceNumber();
    if (!number) {
        showOneButtonAlert("invoiceNumbersUsedUp", "invoiceNumbersUsedUpMsg");
        return;
    }
    const ProjectPtr project = arrProjects_[row];
    // The invoice bills the time recorded so far: the project's total is brought up to date
    // first, in the same walk that lists its sessions.
    auto [services, seconds] = project->projectID() ? servicesAndSeconds(*project->projectID())
                                                    : std::pair<std::string, std::int64_t>{};
    project->setTotalTime(durationText(seconds));

    InvoicePtr invoice = Invoice::create(context_);
    invoice->setInvoiceNumber(*number);
    invoice->setProjectName(project->projectName());
    invoice->setProjectID(project->projectID());
    invoice->setClientID(project->clientID());
    invoice->setStartDate(project->startDate());
    invoice->setEndDate(project->endDate());
    invoice->setClientName(project->clientName());
    invoice->setTotalTime(project->totalTime());
    invoice->setApprovalName(std::string("-"));
    invoice->setInvoiceRate(0.0);
    invoice->setInvoiceNotes(std::move(services));
    arrInvoices_.push_back(std::move(invoice));

    reload(outlets_.invoicesView);
    selectTab(Tab::Invoices);
    // The new invoice is selected, ready to be opened, with the keyboard on its rate: everything
    // else came from the project, and typing a figure starts the rate's editor.
    showNewRow(outlets_.invoicesView, arrInvoices_.size(), "invoiceRate");
}

void appController::deleteInvoice(Sender) {
    const auto rows = confirmedRows({"delInvoice", "delInvoiceConfirm", Tab::Invoices,
                                     outlets_.invoicesView, "selProject", "selProjInvoice"});
    if (!rows) return;
    removeRowsDescending(arrInvoices_, *rows);
    reload(outlets_.invoicesView);
}

}  // namespace billable
