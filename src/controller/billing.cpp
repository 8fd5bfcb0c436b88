#include "controller/billing.h"

#include <algorithm>
#include <limits>

#include "controller/invoice_sheet_fields.h"
#include "controller/project_totals.h"
#include "model/money.h"
#include "platform/prefetch.h"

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

Billing::Billing(const SessionList& storedSessions, const InvoiceList& invoices,
                 RecordContextPtr context, Log& log)
    : storedSessions_(storedSessions),
      invoices_(invoices),
      context_(std::move(context)),
      log_(log) {}

std::optional<std::string> Billing::createInvoiceNumber() const {
    std::int32_t highest = 0;
    for (const InvoicePtr& invoice : invoices_) {
        if (invoice && invoice->invoiceNumber())
            highest = std::max(highest, intValue(*invoice->invoiceNumber()));
    }
    if (highest == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return std::to_string(highest + 1);
}

std::pair<std::string, std::int64_t> Billing::servicesAndSeconds(
    const std::string& projectID) const {
    std::string services;
    std::int64_t seconds = 0;
    visitPrefetched(
        storedSessions_,
        [&](const Session& session) {
            if (session.projectIDref() != projectID) return;
            appendServicesLine(services, session, log_);
            seconds = saturatingAdd(seconds, wholeSecondsOf(session));
        },
        &Session::projectIDref);
    return {std::move(services), seconds};
}

InvoicePtr Billing::invoiceForProject(Project& project, std::string number) const {
    auto [services, seconds] = project.projectID() ? servicesAndSeconds(*project.projectID())
                                                   : std::pair<std::string, std::int64_t>{};
    project.setTotalTime(durationText(seconds));

    InvoicePtr invoice = Invoice::create(context_);
    invoice->setInvoiceNumber(std::move(number));
    invoice->setProjectName(project.projectName());
    invoice->setProjectID(project.projectID());
    invoice->setClientID(project.clientID());
    invoice->setStartDate(project.startDate());
    invoice->setEndDate(project.endDate());
    invoice->setClientName(project.clientName());
    invoice->setTotalTime(project.totalTime());
    invoice->setApprovalName(std::string("-"));
    invoice->setInvoiceRate(0.0);
    invoice->setInvoiceNotes(std::move(services));
    return invoice;
}

void Billing::invoiceEdited(Invoice& invoice) const {
    invoice.computeTotalDue();
}

}  // namespace billable
