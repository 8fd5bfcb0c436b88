#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "controller/invoice_sheet_fields.h"
#include "model/client.h"
#include "model/invoice.h"
#include "model/profile.h"
#include "storage/billing_settings.h"

namespace billable {

// The hours of a duration text in decimal form, rounded to two decimals ("1:01:07" gives
// "1.02"), read the way the invoice reads it for its total due; empty for a text without two
// ":" to read it by.
std::string decimalHoursText(const OptText& durationText);

// Adds to `fields` what billing puts on the page of `invoice`: the business's e-mail and tax
// number, the payment details, the client's country (the last client with its identifier, as for
// the address), the due date in the sheet's date pattern, the currency, the decimal hours and,
// with a tax rate, the tax lines. The invoice's stored amounts are not touched: the tax lines are
// worked out from its money texts in whole cents.
void addBillingTexts(InvoiceSheetFields& fields, const Invoice& invoice, const Profile* profile,
                     const ClientList& clients, const BillingSettings& settings,
                     const OptDate& dueDate, int dateFormatSetting);

}  // namespace billable
