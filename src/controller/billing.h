#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/invoice.h"
#include "model/project.h"
#include "model/record_context.h"
#include "model/session.h"
#include "platform/log.h"
#include "platform/number_set.h"
#include "storage/billing_file.h"

namespace billable {

// The table columns billing works out (their identifiers are no record keys): a project's
// unbilled time, the number of the invoice covering a session, and an invoice's state, due date
// and day paid.
inline constexpr std::string_view kUnbilledColumn = "unbilledTime";
inline constexpr std::string_view kInvoicedByColumn = "invoicedBy";
inline constexpr std::string_view kStateColumn = "invoiceState";
inline constexpr std::string_view kDueDateColumn = "dueDate";
inline constexpr std::string_view kDatePaidColumn = "datePaid";

// What is billed: the invoices made from a project's recorded time, their numbers, the amounts
// that follow from what is typed into them, which stored sessions each invoice covers (by session
// identifier), each invoice's state and the texts it was issued with. It reads the stored sessions
// and the invoices where they stand (appController owns both lists and adds what this makes); what
// the invoices' records cannot hold lives here and is saved in the billing file.
//
// Only invoices in the invoice list count: a deleted invoice covers nothing, so its sessions are
// unbilled again. A session is covered by the first invoice in the list that names it.
class Billing {
public:
    // `storedSessions` and `invoices` must outlive this.
    Billing(const SessionList& storedSessions, const InvoiceList& invoices,
            RecordContextPtr context, Log& log);
    Billing(const Billing&) = delete;
    Billing& operator=(const Billing&) = delete;

    // One more than the highest number in use ("1" for none); nothing when that would pass the
    // largest 32-bit number.
    std::optional<std::string> createInvoiceNumber() const;

    // The services text of the project `projectID`, and that project's total in seconds: one
    // walk over the stored sessions, which also gives the identifiers of its sessions to `ids`
    // when asked.
    std::pair<std::string, std::int64_t> servicesAndSeconds(
        const std::string& projectID, std::vector<std::string>* ids = nullptr) const;

    // A new invoice numbered `number` that bills the whole of `project`'s recorded time, and
    // covers its sessions that have an identifier. The project's total is brought up to date
    // first, in the same walk that lists its sessions.
    InvoicePtr invoiceForProject(Project& project, std::string number);

    // A cell of `invoice` was edited: its amounts follow.
    void invoiceEdited(Invoice& invoice) const;

    // ---- billed and unbilled time
    // The stored sessions of `projectID` that no invoice covers, in the stored list's order.
    std::vector<SessionPtr> unbilledSessions(std::string_view projectID) const;
    // A new invoice numbered `number` for `project` that covers just `sessions` (which all have an
    // identifier): their services lines, their total as its duration text, their first and last
    // day as its dates. The coverage is recorded at once; the caller adds the invoice to the list.
    InvoicePtr invoiceForSessions(const Project& project, const std::vector<SessionPtr>& sessions,
                                  std::string number);
    // The invoice in the list that covers `session`; null when none does.
    const Invoice* invoiceCovering(const Session& session) const;
    // Whole seconds of `projectID`'s stored sessions that no invoice covers. The first question
    // after a change walks the sessions once for every project.
    std::int64_t unbilledSeconds(std::string_view projectID) const;

    // ---- due dates and states
    // The days of payment terms: their last number ("Net 30" gives 30); nothing without one
    // ("Due on receipt").
    static std::optional<int> termDays(std::string_view terms);
    // The invoice date plus the days of its terms, as a day; nothing when either is missing.
    OptDate dueDate(const Invoice& invoice) const;
    // Issued, not paid, and its due day is over.
    bool overdue(const Invoice& invoice) const;
    InvoiceState state(const Invoice& invoice) const;
    std::optional<Date> datePaid(const Invoice& invoice) const;
    // Draft, issued or paid; a paid invoice keeps `paidOn` (today when nothing is given).
    void setState(const InvoicePtr& invoice, InvoiceState state, std::optional<Date> paidOn = {});
    // The texts `invoice` was issued with; null for an invoice never issued.
    const std::vector<std::pair<std::string, std::string>>* issuedTexts(
        const Invoice& invoice) const;
    // When `invoice` was issued last; nothing for an invoice never issued.
    std::optional<Date> issuedOn(const Invoice& invoice) const;
    // Records `texts` as what `invoice` was issued with, now; a draft becomes issued.
    void issue(const InvoicePtr& invoice, std::vector<std::pair<std::string, std::string>> texts);

    // ---- the billing file
    // What was read from the billing file: each entry goes to the first invoice in the list with
    // its number and project not given one yet. Entries of invoices not in the list are dropped,
    // unless `keepUnmatched` (the invoices could not be read): then they are written back as
    // they were.
    void restore(std::vector<BillingEntry> entries, bool keepUnmatched = false);
    // What the billing file is to hold, in the invoice list's order.
    std::vector<BillingEntry> entries() const;
    // Moves whenever what entries() gives may have changed.
    std::uint64_t version() const;

private:
    struct Record {
        std::weak_ptr<Invoice> invoice;
        BillingEntry entry;
    };
    const Record* recordOf(const Invoice& invoice) const;
    Record& recordFor(const InvoicePtr& invoice);
    void changed() { ++changes_; }
    // `invoice` was given the sessions it covers.
    void coverageRecorded(const InvoicePtr& invoice);
    // The session identifiers covered, with their invoice, as of the current lists.
    void refreshCoverage() const;
    void addCoverage(const InvoicePtr& invoice) const;

    std::map<const Invoice*, Record> records_;
    std::vector<BillingEntry> unmatched_;
    std::uint64_t changes_ = 0;
    // The covered sessions, built from records_ for the invoices of coveredList_, in order; valid
    // while coveredVersion_ is coverageVersion_ (which moves when an invoice of the index covers
    // something else) and the invoice list still begins with coveredList_.
    mutable std::unordered_map<std::string_view, const Invoice*> coveredBy_;
    // The covered identifiers that are plain numbers (as the application makes them), for the
    // walk over every session: a set of numbers is asked many times faster than a map of texts.
    mutable NumberSet coveredNumbers_;
    // Whether the session `id` is covered, through the number set when it is a number.
    bool covered(std::string_view id) const;
    mutable InvoiceList coveredList_;
    std::uint64_t coverageVersion_ = 0;
    mutable std::optional<std::uint64_t> coveredVersion_;
    // Moves whenever coveredBy_ changes.
    mutable std::uint64_t coverageStamp_ = 0;
    // Unbilled seconds by project, valid while unbilledKey_ holds (with the sessions' count).
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    mutable std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>> unbilled_;
    mutable std::optional<std::array<std::uint64_t, 2>> unbilledKey_;

    const SessionList& storedSessions_;
    const InvoiceList& invoices_;
    RecordContextPtr context_;
    Log& log_;
};

}  // namespace billable
