#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/client.h"
#include "model/invoice.h"
#include "model/project.h"
#include "model/session.h"

// Hours over a period, grouped by client, project, week or month, with amounts where an invoice
// rate is known. A session counts on the day it was recorded (its sessionDate), as the project
// totals count it whole for its project, and with the same whole seconds: over all days, the
// report's total is the sum of the project totals.
namespace billable {

enum class ReportGroup { Client, Project, Week, Month };

struct ReportRequest {
    // The first and last day, both counted whole (any moment of the day will do).
    Date from = 0, to = 0;
    ReportGroup by = ReportGroup::Project;
};

struct ReportLine {
    std::string label;
    std::int64_t seconds = 0;
    // Hours times the project's rate, summed; nothing when no session of the line has a rate.
    std::optional<double> amount;
};

struct TimeReport {
    std::vector<ReportLine> lines;  // names in alphabetical order, weeks and months in time order
    std::int64_t totalSeconds = 0;
    std::optional<double> totalAmount;
};

// Only sessions of a listed project count, as in the project totals. A project's rate is that of
// its latest invoice with a rate above zero.
TimeReport makeTimeReport(const ClientList& clients, const ProjectList& projects,
                          const SessionList& sessions, const InvoiceList& invoices,
                          const ReportRequest& request);

class Billing;

// Where an invoice stands: an issued invoice past its due day unpaid is overdue.
enum class InvoiceStanding { Draft, Issued, Overdue, Paid };

struct StandingLine {
    InvoiceStanding standing = InvoiceStanding::Draft;
    std::size_t invoices = 0;
    double total = 0;  // the invoices' totals due, summed
};

// What is still to bill and what was billed: the unbilled time of every client (whatever its
// days: time not billed yet is owed whenever it was worked), and the invoices dated in the
// report's days by where they stand.
struct BillingReport {
    std::vector<ReportLine> unbilledByClient;  // clients in alphabetical order
    std::int64_t unbilledSeconds = 0;
    std::optional<double> unbilledAmount;
    std::array<StandingLine, 4> byStanding{};  // draft, issued, overdue, paid
    std::size_t invoices = 0;
    double invoicedTotal = 0;
};

BillingReport makeBillingReport(const ClientList& clients, const ProjectList& projects,
                                const InvoiceList& invoices, const Billing& billing,
                                const ReportRequest& request);

// The report as CSV: a "Group,Hours,Amount" line, a line per group (hours with two decimals, as
// decimalHoursText gives them; the amount with two, empty when unknown) and a "Total" line.
std::string timeReportCsv(const TimeReport& report);

}  // namespace billable
