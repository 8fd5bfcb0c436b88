/*
 * Makes invoices from the stored sessions, numbers them, and keeps what the invoice records cannot
 * hold: state, day paid, issued texts and the session identifiers each invoice covers. That extra
 * data lives in records keyed by invoice address, and each record holds a weak pointer so that a
 * reused address is not mistaken for the old invoice. The index from session identifier to
 * covering invoice is built lazily by refreshCoverage. It grows in place when invoices were only
 * appended and no indexed invoice changed its coverage; otherwise it is rebuilt. Unbilled seconds
 * per project are cached until the coverage or the session count moves. restore and entries
 * convert the records to and from billing file entries, which are matched by invoice number and
 * project.
 */
#include "controller/billing.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "controller/invoice_sheet_fields.h"
#include "controller/project_totals.h"
#include "model/money.h"
#include "platform/number_set.h"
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

// Numeric identifiers are answered only by the number set; addCoverage fills it alongside the map,
// so both agree.
bool Billing::covered(std::string_view id) const {
    if (const std::optional<std::uint64_t> number = decimalIdentifierNumber(id))
        return coveredNumbers_.contains(*number);
    return coveredBy_.contains(id);
}

Billing::Billing(const SessionList& storedSessions, const InvoiceList& invoices,
                 RecordContextPtr context, Log& log)
    : storedSessions_(storedSessions),
      invoices_(invoices),
      context_(std::move(context)),
      log_(log) {}

// For example, numbers "3" and "7" give "8", and no numbered invoice gives "1". Because the search
// starts at 0, negative numbers never lower the result.
std::optional<std::string> Billing::createInvoiceNumber() const {
    std::int32_t highest = 0;
    for (const InvoicePtr& invoice : invoices_) {
        if (invoice && invoice->invoiceNumber())
            highest = std::max(highest, intValue(*invoice->invoiceNumber()));
    }
    // Adding one to the largest 32-bit value would overflow, so nothing is given instead.
    if (highest == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return std::to_string(highest + 1);
}

std::pair<std::string, std::int64_t> Billing::servicesAndSeconds(
    const std::string& projectID, std::vector<std::string>* ids) const {
    std::string services;
    std::int64_t seconds = 0;
    visitPrefetched(
        storedSessions_,
        [&](const Session& session) {
            if (session.projectIDref() != projectID) return;
            appendServicesLine(services, session, log_);
            // The total saturates rather than overflowing the 64-bit count.
            seconds = saturatingAdd(seconds, wholeSecondsOf(session));
            // A session without an identifier still adds its line and seconds, but no invoice can
            // cover it.
            if (ids && session.sessionID()) ids->push_back(session.sessionID()->str());
        },
        &Session::projectIDref);
    return {std::move(services), seconds};
}

InvoicePtr Billing::invoiceForProject(Project& project, std::string number) {
    std::vector<std::string> ids;
    // A project without an identifier gets empty services and zero seconds.
    auto [services, seconds] = project.projectID() ? servicesAndSeconds(*project.projectID(), &ids)
                                                   : std::pair<std::string, std::int64_t>{};
    // The project's total is updated here as a side effect, and the invoice copies it below.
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
    // The invoice is not in the list yet, so coverageRecorded leaves the index alone; the
    // identifiers join it when refreshCoverage finds the invoice appended.
    recordFor(invoice).entry.sessionIDs = std::move(ids);
    coverageRecorded(invoice);
    return invoice;
}

void Billing::invoiceEdited(Invoice& invoice) const {
    invoice.computeTotalDue();
}

// ---- billed and unbilled time

const Billing::Record* Billing::recordOf(const Invoice& invoice) const {
    const auto found = records_.find(&invoice);
    // A record whose weak pointer no longer locks to this exact invoice belongs to one that is
    // gone, so it is treated as absent.
    if (found == records_.end() || found->second.invoice.lock().get() != &invoice) return nullptr;
    return &found->second;
}

Billing::Record& Billing::recordFor(const InvoicePtr& invoice) {
    // operator[] inserts an empty record when none exists; its empty weak pointer then fails the
    // check below, which fills the record in.
    Record& record = records_[invoice.get()];
    // A record left by an invoice that is gone, whose address came round again, is not this one's.
    if (record.invoice.lock() != invoice) record = Record{invoice, {}};
    return record;
}

void Billing::addCoverage(const InvoicePtr& invoice) const {
    if (!invoice) return;
    const Record* record = recordOf(*invoice);
    if (!record) return;
    // The first invoice in the list that names a session covers it.
    for (const std::string& id : record->entry.sessionIDs) {
        // emplace never replaces an existing key, so an identifier keeps the first invoice that
        // named it. The key views the record's own string, and std::map keeps records in place,
        // which is why the index must be rebuilt whenever a record's identifiers change.
        coveredBy_.emplace(id, invoice.get());
        if (const std::optional<std::uint64_t> number = decimalIdentifierNumber(id))
            coveredNumbers_.insert(*number);
    }
}

void Billing::refreshCoverage() const {
    const InvoiceList& list = invoices_;
    const std::size_t known = coveredList_.size();
    // The fast path needs the same coverage version, a list no shorter than before, and the same
    // invoices in the same places at its start.
    const bool sameStart =
        coveredVersion_ == coverageVersion_ && list.size() >= known &&
        std::equal(coveredList_.begin(), coveredList_.end(), list.begin(),
                   [](const InvoicePtr& a, const InvoicePtr& b) { return a.get() == b.get(); });
    if (sameStart) {
        // Nothing new: the stamp stays put, so the unbilled cache stays valid.
        if (list.size() == known) return;
        // Invoices added at the end of the list (the usual change): only theirs are new.
        for (std::size_t i = known; i < list.size(); ++i) {
            addCoverage(list[i]);
            coveredList_.push_back(list[i]);
        }
        ++coverageStamp_;
        return;
    }
    // A removed, reordered or re-covering invoice can change which invoice covers an identifier,
    // so the whole index is rebuilt in list order.
    coveredBy_.clear();
    coveredNumbers_.clear();
    for (const InvoicePtr& invoice : list) addCoverage(invoice);
    // Holding the invoices keeps their addresses from being taken by new ones meanwhile.
    coveredList_ = list;
    coveredVersion_ = coverageVersion_;
    ++coverageStamp_;
}

void Billing::coverageRecorded(const InvoicePtr& invoice) {
    // The billing file's version moves even when the index needs no rebuild.
    changed();
    // An invoice already in the index covers something else now: the index is made afresh.
    // One that is not there yet joins it when it joins the list.
    if (std::any_of(coveredList_.begin(), coveredList_.end(),
                    [&](const InvoicePtr& known) { return known.get() == invoice.get(); }))
        ++coverageVersion_;
}

const Invoice* Billing::invoiceCovering(const Session& session) const {
    // A session without an identifier is never covered.
    if (!session.sessionID()) return nullptr;
    refreshCoverage();
    // The map, not the number set, is asked here because the covering invoice itself is wanted.
    const auto found = coveredBy_.find(session.sessionID()->view());
    return found == coveredBy_.end() ? nullptr : found->second;
}

std::vector<SessionPtr> Billing::unbilledSessions(std::string_view projectID) const {
    refreshCoverage();
    std::vector<SessionPtr> found;
    for (const SessionPtr& session : storedSessions_) {
        if (!session || session->projectIDref() != projectID) continue;
        // Sessions without an identifier always count as unbilled.
        if (session->sessionID() && covered(session->sessionID()->view())) continue;
        found.push_back(session);
    }
    return found;
}

std::int64_t Billing::unbilledSeconds(std::string_view projectID) const {
    refreshCoverage();
    // The cache is redone when either the coverage stamp or the session marks count moves.
    const std::array<std::uint64_t, 2> key{coverageStamp_,
                                           context_->marks().count(RecordClass::Session)};
    if (unbilledKey_ != key) {
        unbilled_.clear();
        visitPrefetched(
            storedSessions_,
            [&](const Session& session) {
                // Sessions with no project reference belong to no project total and are skipped.
                if (!session.projectIDref()) return;
                if (session.sessionID() && covered(session.sessionID()->view())) return;
                const std::string_view project = session.projectIDref()->view();
                // The transparent hash and equal_to<> let a string_view find the key without
                // building a string for each session; a string is made only on first insertion.
                auto it = unbilled_.find(project);
                if (it == unbilled_.end()) it = unbilled_.emplace(std::string(project), 0).first;
                it->second = saturatingAdd(it->second, wholeSecondsOf(session));
            },
            &Session::projectIDref, &Session::sessionID);
        unbilledKey_ = key;
    }
    const auto found = unbilled_.find(projectID);
    // A project with no unbilled sessions gives 0.
    return found == unbilled_.end() ? 0 : found->second;
}

InvoicePtr Billing::invoiceForSessions(const Project& project,
                                       const std::vector<SessionPtr>& sessions,
                                       std::string number) {
    std::string services;
    std::int64_t seconds = 0;
    OptDate first, last;
    std::vector<std::string> ids;
    ids.reserve(sessions.size());
    // Each session is dereferenced unchecked, so none of them may be null.
    for (const SessionPtr& session : sessions) {
        appendServicesLine(services, *session, log_);
        seconds = saturatingAdd(seconds, wholeSecondsOf(*session));
        if (const OptDate& day = session->sessionDate()) {
            // For example, sessions dated the 5th, 2nd and 9th give 2nd as first and 9th as last;
            // undated sessions are left out.
            if (!first || *day < *first) first = day;
            if (!last || *day > *last) last = day;
        }
        if (session->sessionID()) ids.push_back(session->sessionID()->str());
    }

    InvoicePtr invoice = Invoice::create(context_);
    invoice->setInvoiceNumber(std::move(number));
    invoice->setProjectName(project.projectName());
    invoice->setProjectID(project.projectID());
    invoice->setClientID(project.clientID());
    // When no session has a date, the project's own dates are used.
    invoice->setStartDate(first ? first : project.startDate());
    invoice->setEndDate(last ? last : project.endDate());
    invoice->setClientName(project.clientName());
    invoice->setTotalTime(durationText(seconds));
    invoice->setApprovalName(std::string("-"));
    invoice->setInvoiceRate(0.0);
    invoice->setInvoiceNotes(std::move(services));
    Record& record = recordFor(invoice);
    record.entry.sessionIDs = std::move(ids);
    coverageRecorded(invoice);
    return invoice;
}

// ---- due dates and states

std::optional<int> Billing::termDays(std::string_view terms) {
    std::size_t end = terms.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(terms[end - 1]))) --end;
    // No digit at all, as in "Due on receipt", gives nothing.
    if (end == 0) return std::nullopt;
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(terms[begin - 1]))) --begin;
    // Terms of more than about 27 years are no terms anybody gives.
    if (end - begin > 4) return std::nullopt;
    int days = 0;
    // At most four digits reach here, so days stays at most 9999 and cannot overflow. A minus sign
    // is not read, so "-5" gives 5.
    for (std::size_t i = begin; i < end; ++i) days = days * 10 + (terms[i] - '0');
    return days;
}

OptDate Billing::dueDate(const Invoice& invoice) const {
    if (!invoice.invoiceDate() || !invoice.invoiceTerms()) return std::nullopt;
    const std::optional<int> days = termDays(invoice.invoiceTerms()->view());
    if (!days) return std::nullopt;
    // Noon of the day, so that a change of daylight saving time on the way cannot move it.
    constexpr double kDay = 86400.0;
    // For example, 30-day terms add 30 × 86400 = 2592000 seconds plus 43200 for noon, before the
    // calendar normalises the result.
    return context_->calendar().normalise(*invoice.invoiceDate() + *days * kDay + kDay / 2);
}

bool Billing::overdue(const Invoice& invoice) const {
    if (state(invoice) != InvoiceState::Issued) return false;
    const OptDate due = dueDate(invoice);
    if (!due) return false;
    // Today is normalised the same way as the due date, and only a strictly later value counts as
    // overdue.
    const OptDate today = context_->calendar().normalise(context_->now());
    return today && *today > *due;
}

InvoiceState Billing::state(const Invoice& invoice) const {
    const Record* record = recordOf(invoice);
    // An invoice with no record is a draft.
    return record ? record->entry.state : InvoiceState::Draft;
}

std::optional<Date> Billing::datePaid(const Invoice& invoice) const {
    const Record* record = recordOf(invoice);
    return record ? record->entry.datePaid : std::nullopt;
}

void Billing::setState(const InvoicePtr& invoice, InvoiceState state, std::optional<Date> paidOn) {
    BillingEntry& entry = recordFor(invoice).entry;
    entry.state = state;
    // Only the paid state keeps a day paid; moving to any other state clears it.
    if (state == InvoiceState::Paid)
        entry.datePaid = paidOn ? paidOn : std::optional<Date>(context_->now());
    else
        entry.datePaid.reset();
    changed();
}

const std::vector<std::pair<std::string, std::string>>* Billing::issuedTexts(
    const Invoice& invoice) const {
    const Record* record = recordOf(invoice);
    // An empty list of texts reads as never issued.
    if (!record || record->entry.issuedTexts.empty()) return nullptr;
    return &record->entry.issuedTexts;
}

std::optional<Date> Billing::issuedOn(const Invoice& invoice) const {
    const Record* record = recordOf(invoice);
    return record && !record->entry.issuedTexts.empty() ? record->entry.issuedOn : std::nullopt;
}

void Billing::issue(const InvoicePtr& invoice,
                    std::vector<std::pair<std::string, std::string>> texts) {
    BillingEntry& entry = recordFor(invoice).entry;
    entry.issuedTexts = std::move(texts);
    entry.issuedOn = context_->now();
    // Issuing again refreshes the texts and the day issued but keeps a paid state paid.
    if (entry.state == InvoiceState::Draft) entry.state = InvoiceState::Issued;
    changed();
}

// ---- the billing file

void Billing::restore(std::vector<BillingEntry> entries, bool keepUnmatched) {
    records_.clear();
    unmatched_.clear();
    std::vector<bool> taken(entries.size(), false);
    for (const InvoicePtr& invoice : invoices_) {
        if (!invoice) continue;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Each entry goes to at most one invoice. With duplicate number and project pairs,
            // entries and invoices pair off in order.
            if (taken[i]) continue;
            const BillingEntry& entry = entries[i];
            const bool numberMatches = entry.invoiceNumber
                                           ? invoice->invoiceNumber() == *entry.invoiceNumber
                                           : !invoice->invoiceNumber();
            const bool projectMatches =
                entry.projectID ? invoice->projectID() == *entry.projectID : !invoice->projectID();
            if (!numberMatches || !projectMatches) continue;
            taken[i] = true;
            // The entry is moved out, and since it is marked taken, the unmatched pass below never
            // reads the moved-from value.
            records_[invoice.get()] = Record{invoice, std::move(entries[i])};
            break;
        }
    }
    if (keepUnmatched)
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!taken[i]) unmatched_.push_back(std::move(entries[i]));
    changed();
    // Records were replaced, so the coverage index is forced to rebuild.
    ++coverageVersion_;
}

std::vector<BillingEntry> Billing::entries() const {
    std::vector<BillingEntry> out;
    for (const InvoicePtr& invoice : invoices_) {
        if (!invoice) continue;
        const Record* record = recordOf(*invoice);
        if (!record) continue;
        BillingEntry entry = record->entry;
        // The invoice's current number and project overwrite the entry's copies, so an edited
        // number is saved and matched next time.
        entry.invoiceNumber = invoice->invoiceNumber()
                                  ? std::optional<std::string>(invoice->invoiceNumber()->str())
                                  : std::nullopt;
        entry.projectID = invoice->projectID()
                              ? std::optional<std::string>(invoice->projectID()->str())
                              : std::nullopt;
        out.push_back(std::move(entry));
    }
    // Unmatched entries follow the matched ones, in the order they were read.
    out.insert(out.end(), unmatched_.begin(), unmatched_.end());
    return out;
}

std::uint64_t Billing::version() const {
    // Both counts only grow, so their sum moves whenever either does.
    return changes_ + context_->marks().count(RecordClass::Invoice);
}

}  // namespace billable
