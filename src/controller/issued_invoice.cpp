/*
 * Converts an invoice page between InvoiceSheetFields and a list of named texts, in both
 * directions, through two tables that pair each name with a pointer to the member that holds it.
 * recordedTexts writes every table entry in table order, with the client address parts last.
 * fieldsFromRecorded looks each recorded name up in both tables and stores its text. Because both
 * directions share the tables, a name added to a table is recorded and read back with no other
 * change, while renaming one leaves texts recorded under the old name unread.
 */
#include "controller/issued_invoice.h"

#include <string_view>

namespace billable {

namespace {

// A pointer to member lets one loop read or write any string member of the page by its name.
struct NamedText {
    std::string_view name;
    std::string InvoiceSheetFields::*member;
};

// Every text of the page but the client's address, under its name in the billing file.
constexpr NamedText kTexts[] = {
    {"myName", &InvoiceSheetFields::myName},
    {"myAddress", &InvoiceSheetFields::myAddress},
    {"myCity", &InvoiceSheetFields::myCity},
    {"myState", &InvoiceSheetFields::myState},
    {"myZip", &InvoiceSheetFields::myZip},
    {"myPhone", &InvoiceSheetFields::myPhone},
    {"invoiceNumber", &InvoiceSheetFields::invoiceNumber},
    {"clientName", &InvoiceSheetFields::clientName},
    {"approvedBy", &InvoiceSheetFields::approvedBy},
    {"terms", &InvoiceSheetFields::terms},
    {"projectName", &InvoiceSheetFields::projectName},
    {"services", &InvoiceSheetFields::services},
    {"materials", &InvoiceSheetFields::materials},
    {"hours", &InvoiceSheetFields::hours},
    {"rate", &InvoiceSheetFields::rate},
    {"subTotal", &InvoiceSheetFields::subTotal},
    {"materialsTotal", &InvoiceSheetFields::materialsTotal},
    {"deposit", &InvoiceSheetFields::deposit},
    {"totalDue", &InvoiceSheetFields::totalDue},
    {"checkNumber", &InvoiceSheetFields::checkNumber},
    {"invoiceDate", &InvoiceSheetFields::invoiceDate},
    {"startDate", &InvoiceSheetFields::startDate},
    {"endDate", &InvoiceSheetFields::endDate},
    {"imagePath", &InvoiceSheetFields::imagePath},
    {"myEmail", &InvoiceSheetFields::myEmail},
    {"myTaxNumber", &InvoiceSheetFields::myTaxNumber},
    {"clientCountry", &InvoiceSheetFields::clientCountry},
    {"dueDate", &InvoiceSheetFields::dueDate},
    {"paymentDetails", &InvoiceSheetFields::paymentDetails},
    {"currency", &InvoiceSheetFields::currency},
    {"decimalHours", &InvoiceSheetFields::decimalHours},
    {"taxLabel", &InvoiceSheetFields::taxLabel},
    {"netTotal", &InvoiceSheetFields::netTotal},
    {"taxAmount", &InvoiceSheetFields::taxAmount},
    {"grossTotal", &InvoiceSheetFields::grossTotal},
    {"amountDue", &InvoiceSheetFields::amountDue},

};

struct NamedAddressPart {
    std::string_view name;
    std::string ClientAddress::*member;
};

// The address parts get a table of their own because clientAddress is optional; the street is
// recorded under "clientAddress".
constexpr NamedAddressPart kAddress[] = {
    {"clientAddress", &ClientAddress::street},
    {"clientCity", &ClientAddress::city},
    {"clientState", &ClientAddress::state},
    {"clientZip", &ClientAddress::zip},
};

}  // namespace

RecordedTexts recordedTexts(const InvoiceSheetFields& fields) {
    RecordedTexts texts;
    // One pair per entry of kTexts, empty texts included: 36 here, followed by 4 for the address,
    // 40 in all.
    for (const NamedText& t : kTexts) texts.emplace_back(t.name, fields.*t.member);
    // An invoice whose client is gone is issued without an address, which it keeps.
    const ClientAddress address = fields.clientAddress.value_or(ClientAddress{});
    for (const NamedAddressPart& part : kAddress)
        texts.emplace_back(part.name, address.*part.member);
    return texts;
}

InvoiceSheetFields fieldsFromRecorded(const RecordedTexts& texts) {
    InvoiceSheetFields fields;
    // The address exists before any text is read, so showing the page overwrites the address
    // fields instead of keeping what an earlier invoice left there.
    fields.clientAddress.emplace();
    // Each recorded name is checked against both tables: a name in neither is ignored, and a name
    // recorded twice keeps its last text.
    for (const auto& [name, text] : texts) {
        for (const NamedText& t : kTexts)
            if (t.name == name) fields.*t.member = text;
        for (const NamedAddressPart& part : kAddress) {
            if (part.name != name) continue;
            (*fields.clientAddress).*part.member = text;
        }
    }
    return fields;
}

}  // namespace billable
