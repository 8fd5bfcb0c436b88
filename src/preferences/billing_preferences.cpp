/*
 * Moves billing settings between the preferences window's fields and the settings file. Showing
 * fills each field from the settings, with a missing tax rate shown as an empty field. Saving
 * reads each field back and writes it under its billing key, going on past any failure and
 * gathering every reason into one message.
 */
#include "preferences/billing_preferences.h"

#include "preferences/preference_controller.h"

namespace billable {

namespace {

// An outlet may be null: a missing field is skipped when showing and reads as empty text.
void show(TextField* field, const std::string& text) {
    if (field) field->setStringValue(text);
}

std::string valueOf(const TextField* field) {
    return field ? field->stringValue() : std::string();
}

}  // namespace

void showBillingSettings(const PreferencesOutlets& o, const BillingSettings& s) {
    show(o.txtCurrencyCode, s.currencyCode);
    show(o.txtCurrencySymbol, s.currencySymbol);
    show(o.txtTaxName, s.taxName);
    show(o.txtTaxRate, s.taxRate ? taxRateText(*s.taxRate) : std::string());
    show(o.txtTaxNumber, s.taxNumber);
    if (o.txtPaymentDetails) o.txtPaymentDetails->setString(s.paymentDetails);
}

bool saveBillingSettings(const PreferencesOutlets& o, SettingsFile& settings,
                         const StringsTable& texts, std::string* error) {
    namespace k = billing_keys;
    std::string failures;
    // Each write is tried whatever happened to the ones before it, and the reasons are joined one
    // per line.
    const auto write = [&](const char* key, const std::string& value) {
        std::string why;
        if (!settings.writeSettings(key, value, &why))
            failures += (failures.empty() ? "" : "\n") + why;
    };
    write(k::kCurrencyCode, valueOf(o.txtCurrencyCode));
    write(k::kCurrencySymbol, valueOf(o.txtCurrencySymbol));
    write(k::kTaxName, valueOf(o.txtTaxName));
    const std::string typedRate = valueOf(o.txtTaxRate);
    const TypedTaxRate rate = parseTaxRate(typedRate);
    if (rate.valid) {
        // A rate accepted as absent is written as an empty string. A refused rate leaves the
        // stored rate as it was and adds a sentence naming the typed text.
        write(k::kTaxRate, rate.rate ? taxRateText(*rate.rate) : std::string());
    } else {
        failures += (failures.empty() ? "" : "\n") + texts.text("taxRateRefused", {typedRate});
    }
    write(k::kTaxNumber, valueOf(o.txtTaxNumber));
    write(k::kPaymentDetails, o.txtPaymentDetails ? o.txtPaymentDetails->string() : std::string());
    if (failures.empty()) return true;
    // error is written only on failure and is left untouched on success.
    if (error) *error = failures;
    return false;
}

}  // namespace billable
