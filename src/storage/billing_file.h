#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/value.h"

// "billing.plist", beside the data files: what the keyed archives cannot hold about each invoice
// (which sessions it covers, its state, the texts it was issued with). The archives stay exactly
// what the platform's archiver reads and writes; an invoice is found again by its number and
// project.
namespace billable {

inline constexpr const char* kBillingFileName = "billing.plist";

enum class InvoiceState { Draft, Issued, Paid };

// "draft", "issued", "paid".
std::string_view stateName(InvoiceState state);
std::optional<InvoiceState> stateNamed(std::string_view name);

// What is known of one invoice beyond its record.
struct BillingEntry {
    std::optional<std::string> invoiceNumber;
    std::optional<std::string> projectID;
    // The identifiers of the stored sessions it covers, in the stored list's order.
    std::vector<std::string> sessionIDs;
    InvoiceState state = InvoiceState::Draft;
    std::optional<Date> datePaid;
    // The texts on its page when it was issued, by name; empty when it never was.
    std::vector<std::pair<std::string, std::string>> issuedTexts;
    std::optional<Date> issuedOn;
};

// The billing file's bytes (a binary property list), entries in the invoice list's order.
std::string encodeBillingFile(const std::vector<BillingEntry>& entries);
// Reads them back; throws ArchiveError when `bytes` is not a billing file.
std::vector<BillingEntry> decodeBillingFile(std::string_view bytes);

}  // namespace billable
