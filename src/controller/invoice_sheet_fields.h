#pragma once

#include <optional>
#include <string>

#include "model/client.h"
#include "model/invoice.h"
#include "model/profile.h"
#include "platform/platform.h"

namespace billable {

// The views of the invoice sheet. The box is what is printed; the text fields and text views are
// the parts of it the sheet fills.
struct InvoiceSheetOutlets {
    Window* invoiceWindow = nullptr;
    View* invoiceBox = nullptr;
    ImageView* invoiceImageDisplay = nullptr;
    TextField* txtMyName = nullptr;
    TextField* txtMyAddress = nullptr;
    TextField* txtMyCity = nullptr;
    TextField* txtMyState = nullptr;
    TextField* txtMyZip = nullptr;
    TextField* txtMyPhone = nullptr;
    TextField* txtInvoiceNumber = nullptr;
    TextField* txtClientName = nullptr;
    TextField* txtClientAddress = nullptr;
    TextField* txtClientCity = nullptr;
    TextField* txtClientState = nullptr;
    TextField* txtClientZip = nullptr;
    TextField* txtApprovedBy = nullptr;
    TextField* txtTerms = nullptr;
    TextField* txtProjectName = nullptr;
    TextView* txtServices = nullptr;
    TextView* txtMaterials = nullptr;
    TextField* txtHours = nullptr;
    TextField* txtRate = nullptr;
    TextField* txtSubTotal = nullptr;
    TextField* txtMaterialsTotal = nullptr;
    TextField* txtDeposit = nullptr;
    TextField* txtTotalDue = nullptr;
    TextField* txtCheckNumber = nullptr;
    TextField* txtInvoiceDate = nullptr;
    TextField* txtStartDate = nullptr;
    TextField* txtEndDate = nullptr;
    // What billing adds to the page (see InvoiceSheetFields).
    TextField *txtMyEmail = nullptr, *txtMyTaxNumber = nullptr, *txtClientCountry = nullptr,
              *txtDueDate = nullptr, *txtPaymentDetails = nullptr, *txtCurrency = nullptr,
              *txtDecimalHours = nullptr, *txtTaxLabel = nullptr, *txtNetTotal = nullptr,
              *txtTaxAmount = nullptr, *txtGrossTotal = nullptr, *txtAmountDue = nullptr;
    // Says that the sheet shows an issued invoice as it was issued; empty for the others.
    TextField* txtIssuedNote = nullptr;
};

struct ClientAddress {
    std::string street, city, state, zip;
};

// What the invoice sheet shows for one invoice, as texts. Absent values show as empty texts.
struct InvoiceSheetFields {
    std::string myName, myAddress, myCity, myState, myZip, myPhone;
    std::string invoiceNumber, clientName;
    // The last client in the list with the invoice's clientID; nothing when none has it.
    std::optional<ClientAddress> clientAddress;
    std::string approvedBy, terms, projectName, services, materials, hours, rate, subTotal,
        materialsTotal, deposit, totalDue, checkNumber, invoiceDate, startDate, endDate;
    // The invoice image's file; empty for none.
    std::string imagePath;

    // What billing adds to the page (see invoice_page_texts.h); all empty leaves the page as it
    // always was.
    std::string myEmail, myTaxNumber, clientCountry, dueDate;
    std::string paymentDetails;  // several lines
    // Printed before every amount ("€", or the code when there is no symbol); empty for none.
    std::string currency;
    // The time billed in hours with two decimals ("1.02" for 1:01:07); empty without a reading.
    std::string decimalHours;
    // With a tax rate: "VAT 19 %", the net total (labour and materials), the tax, the gross total
    // and what is due once the deposit is taken off. Empty without a tax rate.
    std::string taxLabel, netTotal, taxAmount, grossTotal, amountDue;
};

// The sheet's texts for `invoice`: the business details of `profile` (empty without one), the
// address of the matching client, the stored money texts and the three dates in the date
// format's two-digit-year pattern.
InvoiceSheetFields invoiceSheetFields(const Invoice& invoice, const Profile* profile,
                                      const ClientList& clients, int dateFormatSetting,
                                      const std::optional<std::string>& imagePath);

// Puts `fields` into the sheet's views, in the sheet's order. Without a client address the four
// address fields keep what they show.
void showInvoiceSheetFields(const InvoiceSheetFields& fields, const InvoiceSheetOutlets& outlets);

// A calendar day as "%m/%d/%y" (month first) or "%d/%m/%y" (day first, setting 1), in local
// time; empty when absent or not a finite moment.
std::string twoDigitYearDate(const OptDate& date, bool dayFirst);
// The pattern the date-format setting selects for the sheet: day first for 1 only.
inline bool dayFirstSetting(int dateFormatSetting) {
    return dateFormatSetting == 1;
}

}  // namespace billable
