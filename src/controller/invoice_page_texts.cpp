/*
 * Turns an invoice's stored texts and the billing settings into the extra texts of its printed
 * page. decimalHoursText reads an "h:m:s" duration as decimal hours. addBillingTexts fills the
 * business, client, date and currency texts, and only when a tax rate is set does it read the
 * sheet's money texts as whole cents, add the tax and write the totals back as texts. It reads
 * subTotal, materialsTotal and deposit from the fields it is given, so invoiceSheetFields must
 * have filled them first.
 */
#include "controller/invoice_page_texts.h"

#include <cmath>
#include <cstdio>

#include "model/money.h"

namespace billable {

namespace {

std::string textOf(const OptText& value) {
    return value ? value->str() : std::string();
}

// An amount in cents from its money text ("112.92"); nothing for a text that is not one.
std::optional<std::int64_t> centsOf(const std::string& moneyText) {
    // An empty text is no amount at all; the tax lines below then count it as 0 through value_or.
    if (moneyText.empty()) return std::nullopt;
    const double value = doubleValue(moneyText);
    // Above 1e15 the cents would exceed 1e17; the bound keeps llround well inside the 64-bit
    // range.
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return std::nullopt;
    return std::llround(value * 100.0);
}

std::string centsText(std::int64_t cents) {
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic gives even the most negative value a magnitude: -5 becomes 5
    // and prints "-0.05".
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(cents) : std::uint64_t(cents);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100),
                  static_cast<unsigned long long>(magnitude % 100));
    return buf;
}

}  // namespace

std::string decimalHoursText(const OptText& durationText) {
    if (!durationText) return {};
    const std::string_view text = durationText->view();
    const std::size_t first = text.find(':');
    const std::size_t last = text.rfind(':');
    // A text needs two distinct colons: "1:30" has first == last and gives an empty text.
    if (first == std::string_view::npos || first == last) return {};
    // "1:01:07" gives 1 + 1/60 + 7/3600 = 1.0186, which moneyText turns into "1.02".
    const double hours = intValue(text.substr(0, first)) +
                         intValue(text.substr(first + 1, last - first - 1)) / 60.0 +
                         intValue(text.substr(last + 1)) / 3600.0;
    return moneyText(hours);
}

void addBillingTexts(InvoiceSheetFields& f, const Invoice& invoice, const Profile* profile,
                     const ClientList& clients, const BillingSettings& settings,
                     const OptDate& dueDate, int dateFormatSetting) {
    if (profile) f.myEmail = textOf(profile->profileEmail());
    f.myTaxNumber = settings.taxNumber;
    f.paymentDetails = settings.paymentDetails;
    // Each matching client overwrites the country, so the last one in the list decides, as it does
    // for the address.
    for (const ClientPtr& client : clients)
        if (client && client->clientID() == invoice.clientID())
            f.clientCountry = textOf(client->country());
    f.dueDate = twoDigitYearDate(dueDate, dayFirstSetting(dateFormatSetting));
    // A symbol wins over the code; both empty leave the currency empty.
    f.currency = !settings.currencySymbol.empty() ? settings.currencySymbol : settings.currencyCode;
    f.decimalHours = decimalHoursText(invoice.totalTime());

    // Without a rate, the five tax texts stay empty.
    if (!settings.taxRate) return;
    const std::optional<std::int64_t> labour = centsOf(f.subTotal);
    const std::optional<std::int64_t> materials = centsOf(f.materialsTotal);
    const std::optional<std::int64_t> deposit = centsOf(f.deposit);
    // For example, labour "100.00" and materials "12.92" make 11292 cents.
    const std::int64_t net = labour.value_or(0) + materials.value_or(0);
    // Half a cent and more goes up, as tax offices count.
    const std::int64_t tax = std::llround(static_cast<double>(net) * *settings.taxRate / 100.0);
    const std::string name = settings.taxName.empty() ? "Tax" : settings.taxName;
    f.taxLabel = name + " " + taxRateText(*settings.taxRate) + " %";
    f.netTotal = centsText(net);
    f.taxAmount = centsText(tax);
    f.grossTotal = centsText(net + tax);
    // Continuing the example: a gross of 13437 less a deposit of "50.00" (5000 cents) leaves 8437,
    // shown as "84.37".
    f.amountDue = centsText(net + tax - deposit.value_or(0));
}

}  // namespace billable
