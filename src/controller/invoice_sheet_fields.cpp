/*
 * Builds and shows the invoice sheet's texts in two steps. invoiceSheetFields reads the invoice,
 * the profile and the client list into an InvoiceSheetFields value of plain strings, and
 * showInvoiceSheetFields copies such a value into the sheet's views. Between the two steps the
 * value can be given the billing texts or be rebuilt from recorded texts. The put helpers skip
 * views that are not connected, so a sheet without some outlets still fills the rest. All three
 * dates go through twoDigitYearDate, with the day-first choice taken from the date-format setting.
 */
#include "controller/invoice_sheet_fields.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"

namespace billable {

namespace {

std::string textOf(const OptText& value) {
    return value ? value->str() : std::string();
}

// A null outlet is passed over, so any text field or text view may be left unconnected.
void put(TextField* field, const std::string& text) {
    if (field) field->setStringValue(text);
}

void put(TextView* view, const std::string& text) {
    if (view) view->setString(text);
}

}  // namespace

std::string twoDigitYearDate(const OptDate& date, bool dayFirst) {
    // An absent, NaN or infinite date gives an empty text before localTimeParts is reached.
    if (!date || !std::isfinite(*date)) return {};
    const LocalTimeParts p = localTimeParts(*date);
    const int first = dayFirst ? p.day : p.month;
    const int second = dayFirst ? p.month : p.day;
    char buf[16];
    // Taking each part modulo 100 keeps two digits: 5 March 2024 prints "03/05/24" month first and
    // "05/03/24" day first.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", first % 100, second % 100, p.year % 100);
    return buf;
}

InvoiceSheetFields invoiceSheetFields(const Invoice& invoice, const Profile* profile,
                                      const ClientList& clients, int dateFormatSetting,
                                      const std::optional<std::string>& imagePath) {
    InvoiceSheetFields f;
    // Without a profile, the six business texts stay empty.
    if (profile) {
        f.myName = textOf(profile->profileName());
        f.myAddress = textOf(profile->profileAddress());
        f.myCity = textOf(profile->profileCity());
        f.myState = textOf(profile->profileState());
        f.myZip = textOf(profile->profileZip());
        f.myPhone = textOf(profile->profilePhone());
    }
    f.invoiceNumber = textOf(invoice.invoiceNumber());
    f.clientName = textOf(invoice.clientName());
    // Every match is taken in turn, so the last one in the list shows.
    for (const ClientPtr& client : clients) {
        // Null entries and other clients are skipped. With no match at all, clientAddress stays
        // unset, which showInvoiceSheetFields treats differently from an empty address.
        if (!client || client->clientID() != invoice.clientID()) continue;
        f.clientAddress = ClientAddress{textOf(client->streetAddress()), textOf(client->city()),
                                        textOf(client->state()), textOf(client->postalCode())};
    }
    f.approvedBy = textOf(invoice.approvalName());
    f.terms = textOf(invoice.invoiceTerms());
    f.projectName = textOf(invoice.projectName());
    f.services = textOf(invoice.invoiceNotes());
    f.materials = textOf(invoice.invoiceMaterials());
    f.hours = textOf(invoice.totalTime());
    // Money texts are copied as stored, not recomputed; addBillingTexts later reads subTotal,
    // materialsTotal and deposit from here to work out the tax lines.
    f.rate = textOf(invoice.SinvoiceRate());
    f.subTotal = textOf(invoice.StotalDue());
    f.materialsTotal = textOf(invoice.SmaterialsTotal());
    f.deposit = textOf(invoice.SinvoiceDeposit());
    f.totalDue = textOf(invoice.SgrandTotal());
    f.checkNumber = textOf(invoice.checkNumber());
    // The setting is read once and used for all three dates.
    const bool dayFirst = dayFirstSetting(dateFormatSetting);
    f.invoiceDate = twoDigitYearDate(invoice.invoiceDate(), dayFirst);
    f.startDate = twoDigitYearDate(invoice.startDate(), dayFirst);
    f.endDate = twoDigitYearDate(invoice.endDate(), dayFirst);
    // An absent image path becomes the empty text.
    f.imagePath = imagePath.value_or(std::string());
    return f;
}

void showInvoiceSheetFields(const InvoiceSheetFields& f, const InvoiceSheetOutlets& o) {
    put(o.txtMyName, f.myName);
    put(o.txtMyAddress, f.myAddress);
    put(o.txtMyCity, f.myCity);
    put(o.txtMyState, f.myState);
    put(o.txtMyZip, f.myZip);
    put(o.txtMyPhone, f.myPhone);
    put(o.txtInvoiceNumber, f.invoiceNumber);
    put(o.txtClientName, f.clientName);
    // fieldsFromRecorded always sets an address, so a page rebuilt from recorded texts overwrites
    // these four fields, with empty texts if need be.
    if (f.clientAddress) {
        put(o.txtClientAddress, f.clientAddress->street);
        put(o.txtClientCity, f.clientAddress->city);
        put(o.txtClientState, f.clientAddress->state);
        put(o.txtClientZip, f.clientAddress->zip);
    }
    put(o.txtApprovedBy, f.approvedBy);
    put(o.txtTerms, f.terms);
    put(o.txtProjectName, f.projectName);
    put(o.txtServices, f.services);
    put(o.txtMaterials, f.materials);
    put(o.txtHours, f.hours);
    put(o.txtRate, f.rate);
    put(o.txtSubTotal, f.subTotal);
    put(o.txtMaterialsTotal, f.materialsTotal);
    put(o.txtDeposit, f.deposit);
    put(o.txtTotalDue, f.totalDue);
    put(o.txtCheckNumber, f.checkNumber);
    put(o.txtInvoiceDate, f.invoiceDate);
    put(o.txtStartDate, f.startDate);
    put(o.txtEndDate, f.endDate);
    // The image is set whenever the view is connected, with the empty text when there is no file.
    if (o.invoiceImageDisplay) o.invoiceImageDisplay->setImageFromFile(f.imagePath);
    // These billing texts stay empty unless addBillingTexts ran, and they blank their fields when
    // empty.
    put(o.txtMyEmail, f.myEmail);
    put(o.txtMyTaxNumber, f.myTaxNumber);
    put(o.txtClientCountry, f.clientCountry);
    put(o.txtDueDate, f.dueDate);
    put(o.txtPaymentDetails, f.paymentDetails);
    put(o.txtCurrency, f.currency);
    put(o.txtDecimalHours, f.decimalHours);
    put(o.txtTaxLabel, f.taxLabel);
    put(o.txtNetTotal, f.netTotal);
    put(o.txtTaxAmount, f.taxAmount);
    put(o.txtGrossTotal, f.grossTotal);
    put(o.txtAmountDue, f.amountDue);
}

}  // namespace billable
