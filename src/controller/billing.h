#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "model/invoice.h"
#include "model/project.h"
#include "model/record_context.h"
#include "model/session.h"
#include "platform/log.h"

namespace billable {

// What is billed: the invoices made from a project's recorded time, their numbers, and the
// amounts that follow from what is typed into them. It reads the stored sessions and the invoices
// where they stand (appController owns both lists and adds what this makes); which sessions an
// invoice covered and what an issued invoice said will be kept here too.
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
    // walk over the stored sessions.
    std::pair<std::string, std::int64_t> servicesAndSeconds(const std::string& projectID) const;

    // A new invoice numbered `number` that bills the whole of `project`'s recorded time. The
    // project's total is brought up to date first, in the same walk that lists its sessions.
    InvoicePtr invoiceForProject(Project& project, std::string number) const;

    // A cell of `invoice` was edited: its amounts follow.
    void invoiceEdited(Invoice& invoice) const;

private:
    const SessionList& storedSessions_;
    const InvoiceList& invoices_;
    RecordContextPtr context_;
    Log& log_;
};

}  // namespace billable
