#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/settings.h"

// What the invoice page says about money beyond the amounts, kept in the settings file beside
// the date format: the currency, the tax and how to pay. Issued invoices record the page as it
// was, so changing these later changes no issued invoice.
namespace billable {

struct BillingSettings {
    std::string currencyCode;    // "EUR"; empty for none
    std::string currencySymbol;  // "€"; empty for none
    std::string taxName;         // "VAT", "Sales tax"
    // Percent ("19", "8.25"); nothing: no tax (the default).
    std::optional<double> taxRate;
    std::string taxNumber;       // the business's tax number
    std::string paymentDetails;  // bank, account, reference: several lines
};

namespace billing_keys {
inline constexpr const char* kCurrencyCode = "currencyCode";
inline constexpr const char* kCurrencySymbol = "currencySymbol";
inline constexpr const char* kTaxName = "taxName";
inline constexpr const char* kTaxRate = "taxRate";
inline constexpr const char* kTaxNumber = "taxNumber";
inline constexpr const char* kPaymentDetails = "paymentDetails";
}  // namespace billing_keys

// A tax rate as typed: a number from 0 to 100, with a point or a comma for its decimals and an
// optional "%"; empty text is no tax. Nothing for anything else (`valid` false).
struct TypedTaxRate {
    bool valid = true;
    std::optional<double> rate;
};
TypedTaxRate parseTaxRate(std::string_view typed);
// A rate as the page and the preferences show it: "19", "8.25".
std::string taxRateText(double rate);

BillingSettings readBillingSettings(SettingsFile& settings);

}  // namespace billable
