/*
 * Builds a time report, which groups the sessions of a day range by client, project, week or month
 * with their hours and amounts, and a billing report of unbilled time per client and invoices per
 * standing; timeReportCsv writes a time report as CSV. Both reports start from projectTable, which
 * gives each project identifier one slot holding its labels and a rate taken from its invoices.
 * makeTimeReport first sums per project slot or per day in one pass over the sessions, then folds
 * those few sums into groups sorted by GroupKey, so labels are made per group rather than per
 * session.
 */
#include "controller/time_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "controller/billing.h"
#include "controller/project_totals.h"
#include "controller/row_query.h"
#include "controller/session_export.h"

namespace billable {

namespace {

// What a group is called and where it stands among the others.
struct GroupKey {
    double order = 0;  // weeks and months: their first moment; names: 0, then by label
    std::string label;
    // Weeks and months sort by their first moment; name groups all have order 0 and so sort by
    // label, byte by byte.
    bool operator<(const GroupKey& other) const {
        return order != other.order ? order < other.order : label < other.label;
    }
};

// The week (from Monday) or month of a day, worked out once per distinct day.
class PeriodKeys {
public:
    explicit PeriodKeys(ReportGroup by) : by_(by) {}

    const GroupKey& of(Date day) {
        // Dates with the same whole part share one cached key.
        const auto key = static_cast<std::int64_t>(std::floor(day));
        auto [it, added] = keys_.try_emplace(key);
        if (added) it->second = make(day);
        return it->second;
    }

private:
    GroupKey make(Date day) const {
        LocalTimeParts p = localTimeParts(day);
        // Both kinds of period start at local midnight.
        p.hour = p.minute = p.second = 0;
        char text[48];
        if (by_ == ReportGroup::Month) {
            // A month group begins on its first day and is labelled "YYYY-MM".
            p.day = 1;
            std::snprintf(text, sizeof text, "%04d-%02d", p.year, p.month);
            return {dateFromLocalParts(p), text};
        }
        RowQuery week;
        week.period = Period::ThisWeek;
        // The week is the ThisWeek range around the day; its begin is the group's moment and
        // label.
        const Date monday = periodRange(week, day).begin;
        const LocalTimeParts m = localTimeParts(monday);
        std::snprintf(text, sizeof text, "Week of %04d-%02d-%02d", m.year, m.month, m.day);
        return {monday, text};
    }

    ReportGroup by_;
    std::unordered_map<std::int64_t, GroupKey> keys_;
};

std::string textOf(const OptText& text) {
    return text ? text->str() : std::string();
}

struct Sums {
    std::size_t sessions = 0;
    std::int64_t seconds = 0;
    std::optional<double> amount;
};

// The amount is seconds in hours times the rate: 5400 s at 40 gives 60. It stays empty until a
// rated session is added, so a group with no rate shows no amount rather than zero.
void add(Sums& sums, std::int64_t seconds, const std::optional<double>& rate) {
    ++sums.sessions;
    sums.seconds = saturatingAdd(sums.seconds, seconds);
    if (rate)
        sums.amount = sums.amount.value_or(0.0) + static_cast<double>(seconds) / 3600.0 * *rate;
}

void add(Sums& sums, const Sums& more) {
    sums.sessions += more.sessions;
    sums.seconds = saturatingAdd(sums.seconds, more.seconds);
    // An empty amount in `more` leaves this one as it was.
    if (more.amount) sums.amount = sums.amount.value_or(0.0) + *more.amount;
}

// Each project's group names and rate, by its identifier (the first project with it counts).
struct ProjectInfo {
    std::string clientLabel, projectLabel;
    std::optional<double> rate;
};

struct ProjectTable {
    std::unordered_map<std::string_view, std::size_t> slotOf;
    std::vector<ProjectInfo> infos;
};

ProjectTable projectTable(const ClientList& clients, const ProjectList& projects,
                          const InvoiceList& invoices) {
    // The first client with each identifier gives the company.
    std::unordered_map<std::string_view, std::string_view> companyOf;
    for (const ClientPtr& client : clients)
        if (client && client->clientID() && client->company())
            companyOf.try_emplace(*client->clientID(), *client->company());
    ProjectTable table;
    for (const ProjectPtr& project : projects) {
        if (!project || !project->projectID()) continue;
        // A repeated identifier fails try_emplace and is skipped, so the first project with it
        // keeps the slot.
        if (!table.slotOf.try_emplace(*project->projectID(), table.infos.size()).second) continue;
        std::string client = textOf(project->clientName());
        // The client's current company wins over the client name copied onto the project.
        if (project->clientID()) {
            const auto known = companyOf.find(*project->clientID());
            if (known != companyOf.end()) client = std::string(known->second);
        }
        if (client.empty()) client = "(no client)";
        const std::string name = textOf(project->projectName());
        ProjectInfo& info = table.infos.emplace_back();
        info.clientLabel = client;
        // "Website (Acme)"; "(no name)" and "(no client)" stand in for empty texts.
        info.projectLabel = (name.empty() ? "(no name)" : name) + " (" + client + ")";
    }
    for (const InvoicePtr& invoice : invoices) {
        // The negated test also drops a NaN rate. Each later invoice with a positive rate replaces
        // the earlier one, so the last in the list wins.
        if (!invoice || !invoice->projectID() || !(invoice->invoiceRate() > 0)) continue;
        const auto it = table.slotOf.find(*invoice->projectID());
        if (it != table.slotOf.end()) table.infos[it->second].rate = invoice->invoiceRate();
    }
    return table;
}

// The moments of the request's days, its first and last day whole.
DayRange daysOf(const ReportRequest& request) {
    // A custom period from `from` to `to`.
    RowQuery days;
    days.period = Period::Custom;
    days.from = request.from;
    days.to = request.to;
    return periodRange(days, request.from);
}

}  // namespace

TimeReport makeTimeReport(const ClientList& clients, const ProjectList& projects,
                          const SessionList& sessions, const InvoiceList& invoices,
                          const ReportRequest& request) {
    const ProjectTable table = projectTable(clients, projects, invoices);
    const DayRange range = daysOf(request);

    // The sums per project, or per day, first: one walk over the sessions with no text handled;
    // the groups are made from those few sums afterwards.
    const bool byPeriod = request.by == ReportGroup::Week || request.by == ReportGroup::Month;
    std::vector<Sums> perProject(table.infos.size());
    std::unordered_map<std::int64_t, std::pair<Date, Sums>> perDay;
    Sums total;
    for (const SessionPtr& session : sessions) {
        // Sessions without a project, with no or NaN day, outside [begin, end), or whose project
        // has no slot are left out of the total too.
        if (!session || !session->projectIDref()) continue;
        const OptDate& day = session->sessionDate();
        if (!day || std::isnan(*day) || *day < range.begin || *day >= range.end) continue;
        const auto slot = table.slotOf.find(*session->projectIDref());
        if (slot == table.slotOf.end()) continue;
        const std::int64_t seconds = wholeSecondsOf(*session);
        const std::optional<double>& rate = table.infos[slot->second].rate;
        if (byPeriod) {
            // Days with the same whole part share one entry; `moment` keeps the last such day
            // seen, used to find its week or month.
            auto& [moment, sums] = perDay[static_cast<std::int64_t>(std::floor(*day))];
            moment = *day;
            add(sums, seconds, rate);
        } else {
            add(perProject[slot->second], seconds, rate);
        }
        add(total, seconds, rate);
    }

    std::map<GroupKey, Sums> groups;
    if (byPeriod) {
        PeriodKeys periods(request.by);
        // std::map keeps the groups in time order.
        for (const auto& [dayKey, daySums] : perDay)
            add(groups[periods.of(daySums.first)], daySums.second);
    } else {
        for (std::size_t slot = 0; slot < table.infos.size(); ++slot) {
            // A project with no session in the range gives no line.
            if (perProject[slot].sessions == 0) continue;
            GroupKey key;
            // Projects with equal labels fall into one group: by client, all projects of one
            // company merge; by project, two projects of the same name and client do too.
            key.label = request.by == ReportGroup::Client ? table.infos[slot].clientLabel
                                                          : table.infos[slot].projectLabel;
            add(groups[key], perProject[slot]);
        }
    }

    TimeReport report;
    // One line per group in key order.
    for (const auto& [key, sums] : groups)
        report.lines.push_back({key.label, sums.seconds, sums.amount});
    report.totalSeconds = total.seconds;
    report.totalAmount = total.amount;
    return report;
}
BillingReport makeBillingReport(const ClientList& clients, const ProjectList& projects,
                                const InvoiceList& invoices, const Billing& billing,
                                const ReportRequest& request) {
    const ProjectTable table = projectTable(clients, projects, invoices);
    BillingReport report;
    std::map<std::string, Sums> byClient;
    Sums total;
    // Identifiers already counted.
    std::unordered_set<std::string_view> counted;
    for (const ProjectPtr& project : projects) {
        if (!project || !project->projectID()) continue;
        const auto slot = table.slotOf.find(*project->projectID());
        // A project listed twice under one identifier is counted once, as in the totals.
        if (slot == table.slotOf.end() || !counted.insert(*project->projectID()).second) continue;
        // Projects with zero or negative unbilled time give no line.
        const std::int64_t seconds = billing.unbilledSeconds(*project->projectID());
        if (seconds <= 0) continue;
        const ProjectInfo& info = table.infos[slot->second];
        add(byClient[info.clientLabel], seconds, info.rate);
        add(total, seconds, info.rate);
    }
    // Client lines come in label order.
    for (const auto& [client, sums] : byClient)
        report.unbilledByClient.push_back({client, sums.seconds, sums.amount});
    report.unbilledSeconds = total.seconds;
    report.unbilledAmount = total.amount;

    const DayRange range = daysOf(request);
    // Each standing line is marked with the standing its position stands for.
    for (std::size_t i = 0; i < report.byStanding.size(); ++i)
        report.byStanding[i].standing = static_cast<InvoiceStanding>(i);
    for (const InvoicePtr& invoice : invoices) {
        if (!invoice) continue;
        const OptDate& day = invoice->invoiceDate();
        if (!day || std::isnan(*day) || *day < range.begin || *day >= range.end) continue;
        InvoiceStanding standing = InvoiceStanding::Draft;
        // Overdue is checked first, so an overdue invoice counts as Overdue whatever its state;
        // one neither Issued nor Paid stays Draft.
        if (billing.overdue(*invoice)) {
            standing = InvoiceStanding::Overdue;
        } else if (billing.state(*invoice) == InvoiceState::Issued) {
            standing = InvoiceStanding::Issued;
        } else if (billing.state(*invoice) == InvoiceState::Paid) {
            standing = InvoiceStanding::Paid;
        }
        // A non-finite grand total adds 0, while the invoice is still counted.
        const double due = std::isfinite(invoice->grandTotal()) ? invoice->grandTotal() : 0.0;
        StandingLine& line = report.byStanding[static_cast<std::size_t>(standing)];
        ++line.invoices;
        line.total += due;
        ++report.invoices;
        report.invoicedTotal += due;
    }
    return report;
}

std::string timeReportCsv(const TimeReport& report) {
    std::string out;
    // Header row Group, Hours, Amount.
    appendCsvField(out, "Group");
    appendCsvField(out, "Hours");
    appendCsvField(out, "Amount", true);
    const auto line = [&out](std::string_view label, std::int64_t seconds,
                             const std::optional<double>& amount) {
        appendCsvField(out, label);
        appendCsvField(out, decimalHoursText(seconds));
        // The amount field is empty where the group has no rate.
        appendCsvField(out, amount ? moneyText(*amount) : std::string(), true);
    };
    for (const ReportLine& l : report.lines) line(l.label, l.seconds, l.amount);
    // The Total line comes after every group.
    line("Total", report.totalSeconds, report.totalAmount);
    return out;
}

}  // namespace billable
