/*
 * Turns typed tax-rate text into a percentage and back, and fills BillingSettings from the
 * settings file, with empty text for any key that is missing.
 */
#include "storage/billing_settings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace billable {

// Spaces and "%" are dropped and a comma becomes a point, so " 8,25 %" becomes "8.25" and then
// 8.25; text that is empty after stripping is valid and means no tax.
TypedTaxRate parseTaxRate(std::string_view typed) {
    std::string text;
    for (char c : typed) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '%') continue;
        text += c == ',' ? '.' : c;
    }
    if (text.empty()) return {true, std::nullopt};
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return {false, std::nullopt};
    char* end = nullptr;
    // Only digits and points are left, so strtod must use the whole text: "1.2.3" stops after
    // "1.2" and "." reads nothing, and both are refused, as is anything above 100.
    const double rate = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(rate) || rate < 0.0 || rate > 100.0)
        return {false, std::nullopt};
    return {true, rate};
}

std::string taxRateText(double rate) {
    char buf[32];
    // Four decimals, then trailing zeros and a bare point are trimmed: 19 gives "19.0000" and then
    // "19", and 8.25 gives "8.2500" and then "8.25"; finer rates are rounded to four places.
    std::snprintf(buf, sizeof buf, "%.4f", rate);
    std::string text = buf;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

BillingSettings readBillingSettings(SettingsFile& settings) {
    namespace k = billing_keys;
    BillingSettings s;
    s.currencyCode = settings.textForKey(k::kCurrencyCode).value_or("");
    s.currencySymbol = settings.textForKey(k::kCurrencySymbol).value_or("");
    s.taxName = settings.textForKey(k::kTaxName).value_or("");
    // A rate that cannot be read is no rate: an invoice is never taxed by a guess.
    if (const auto rate = settings.textForKey(k::kTaxRate)) s.taxRate = parseTaxRate(*rate).rate;
    s.taxNumber = settings.textForKey(k::kTaxNumber).value_or("");
    s.paymentDetails = settings.textForKey(k::kPaymentDetails).value_or("");
    return s;
}

}  // namespace billable
