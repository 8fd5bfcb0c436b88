/*
 * Turns invoice billing entries into a binary property list and back. encodeBillingFile writes a
 * root dictionary holding a version number and an "invoices" array, one dictionary per entry,
 * leaving out optional fields that are absent or, for issuedTexts, empty. decodeBillingFile checks
 * the root and the version, then rebuilds the entries in order, throwing ArchiveError with the
 * entry's index when a required field is missing or mistyped or a state is unknown. stateName and
 * stateNamed map the three invoice states to and from their stored names.
 */
#include "storage/billing_file.h"

#include "format/plist.h"

namespace billable {

namespace {

// Every write stores kVersion; a read refuses any billingVersion above it, so a file with version
// 2 is rejected while version 1 is read.
constexpr const char* kVersionKey = "billingVersion";
constexpr std::int64_t kVersion = 1;

// Returns the value under `key` only when it exists with the given type; otherwise the message
// names the entry index, the expected type and the key, e.g. "invoice entry 3 has no ... under
// \"state\"".
const PlistValue& required(const PlistValue& dictionary, std::string_view key,
                           PlistValue::Type type, std::size_t index) {
    const PlistValue* value = dictionary.find(key);
    if (!value || !value->is(type))
        throw ArchiveError("invoice entry " + std::to_string(index) + " has no " +
                           std::string(describe(type)) + " under \"" + std::string(key) + "\"");
    return *value;
}

// Only an absent key gives none; a present value goes straight to asString, with no type check
// here.
std::optional<std::string> optionalText(const PlistValue& dictionary, std::string_view key) {
    const PlistValue* value = dictionary.find(key);
    if (!value) return std::nullopt;
    return value->asString();
}

std::optional<Date> optionalDate(const PlistValue& dictionary, std::string_view key) {
    const PlistValue* value = dictionary.find(key);
    if (!value) return std::nullopt;
    return value->asDate();
}

}  // namespace

std::string_view stateName(InvoiceState state) {
    switch (state) {
        case InvoiceState::Draft:
            return "draft";
        case InvoiceState::Issued:
            return "issued";
        case InvoiceState::Paid:
            return "paid";
    }
    // Reached only for a value outside the three named states, which is written as "draft".
    return "draft";
}

// Compares against stateName's own output, so the stored names are spelled out in one place; any
// other name, including one differing only in case, gives none.
std::optional<InvoiceState> stateNamed(std::string_view name) {
    for (InvoiceState state : {InvoiceState::Draft, InvoiceState::Issued, InvoiceState::Paid})
        if (stateName(state) == name) return state;
    return std::nullopt;
}

std::string encodeBillingFile(const std::vector<BillingEntry>& entries) {
    PlistValue::Array invoices;
    invoices.reserve(entries.size());
    for (const BillingEntry& entry : entries) {
        PlistValue item = PlistValue::dictionary();
        if (entry.invoiceNumber)
            item.set("invoiceNumber", PlistValue::string(*entry.invoiceNumber));
        if (entry.projectID) item.set("projectID", PlistValue::string(*entry.projectID));
        PlistValue::Array sessions;
        sessions.reserve(entry.sessionIDs.size());
        for (const std::string& id : entry.sessionIDs) sessions.push_back(PlistValue::string(id));
        item.set("sessionIDs", PlistValue::array(std::move(sessions)));
        item.set("state", PlistValue::string(std::string(stateName(entry.state))));
        if (entry.datePaid) item.set("datePaid", PlistValue::date(*entry.datePaid));
        if (entry.issuedOn) item.set("issuedOn", PlistValue::date(*entry.issuedOn));
        // An entry with no issued texts gets no key at all, and decoding a missing key leaves the
        // list empty, so both read back the same.
        if (!entry.issuedTexts.empty()) {
            PlistValue::Dictionary texts;
            for (const auto& [name, text] : entry.issuedTexts)
                texts.emplace_back(name, PlistValue::string(text));
            item.set("issuedTexts", PlistValue::dictionary(std::move(texts)));
        }
        invoices.push_back(std::move(item));
    }
    PlistValue root = PlistValue::dictionary();
    root.set(kVersionKey, PlistValue::integer(kVersion));
    root.set("invoices", PlistValue::array(std::move(invoices)));
    return writeBinaryPropertyList(root);
}

std::vector<BillingEntry> decodeBillingFile(std::string_view bytes) {
    const PlistValue root = parsePropertyList(bytes);
    if (!root.is(PlistValue::Type::Dictionary)) throw ArchiveError("its root is not a dictionary");
    const PlistValue* version = root.find(kVersionKey);
    if (!version || !version->is(PlistValue::Type::Integer))
        throw ArchiveError("it has no \"billingVersion\"");
    // A version too large for int64 also counts as newer than this reader.
    if (version->asInteger().beyondInt64 || version->asInteger().value > kVersion)
        throw ArchiveError("it was written by a newer version of Billable");
    const PlistValue* invoices = root.find("invoices");
    if (!invoices || !invoices->is(PlistValue::Type::Array))
        throw ArchiveError("its root holds no list under \"invoices\"");

    std::vector<BillingEntry> entries;
    entries.reserve(invoices->asArray().size());
    // Counts entries from 0 for the error messages of required and the checks below.
    std::size_t index = 0;
    for (const PlistValue& item : invoices->asArray()) {
        if (!item.is(PlistValue::Type::Dictionary))
            throw ArchiveError("invoice entry " + std::to_string(index) + " is not a dictionary");
        BillingEntry entry;
        entry.invoiceNumber = optionalText(item, "invoiceNumber");
        entry.projectID = optionalText(item, "projectID");
        const PlistValue& sessions = required(item, "sessionIDs", PlistValue::Type::Array, index);
        entry.sessionIDs.reserve(sessions.asArray().size());
        // Each session ID goes through asString without a type check of its own.
        for (const PlistValue& id : sessions.asArray()) entry.sessionIDs.push_back(id.asString());
        const PlistValue& state = required(item, "state", PlistValue::Type::String, index);
        const std::optional<InvoiceState> known = stateNamed(state.asString());
        if (!known)
            throw ArchiveError("invoice entry " + std::to_string(index) +
                               " has the unknown state \"" + state.asString() + "\"");
        entry.state = *known;
        entry.datePaid = optionalDate(item, "datePaid");
        entry.issuedOn = optionalDate(item, "issuedOn");
        // Optional: when present it is read with asDictionary, with each text read by asString,
        // and no type check here.
        if (const PlistValue* texts = item.find("issuedTexts")) {
            for (const auto& [name, text] : texts->asDictionary())
                entry.issuedTexts.emplace_back(name, text.asString());
        }
        entries.push_back(std::move(entry));
        ++index;
    }
    return entries;
}

}  // namespace billable
