/*
 * Stands in for the preferences window without a screen: its views live in memory, and loading,
 * showing and closing only update counters, the owner and a visible flag that tests read back.
 */
#pragma once

#include "preferences/preference_controller.h"
#include "support/headless/headless_views.h"

namespace billable {

// The preferences window's views in memory; shown and hidden without a screen.
class HeadlessPreferencesWindow : public PreferencesWindow {
public:
    PreferencesOutlets loadWindow(PreferenceController& owner) override;
    void showWindow() override {
        // Counts every showing, including one of a window that is already visible.
        ++timesShown_;
        visible_ = true;
    }
    // Closing counts nothing and leaves timesShown_ as it is; a later showWindow() makes it
    // visible again.
    void close() override { visible_ = false; }

    int timesLoaded() const { return timesLoaded_; }
    int timesShown() const { return timesShown_; }
    bool visible() const { return visible_; }
    // Null until loadWindow() first runs.
    PreferenceController* owner() const { return owner_; }

    HeadlessWindow window{"preferences"};
    HeadlessTextField lblPrefsName, lblPrefsAddress, lblPrefsCity, lblPrefsState, lblPrefsPostal,
        lblPrefsPhone, lblPrefsEmail, lblPrefsContact;
    HeadlessButton prefsSaveButton, prefsCloseButton;
    HeadlessTabLabels prefsTabView;
    HeadlessTextField txtMyName, txtMyAddress, txtMyCity, txtMyState, txtMyZip, txtMyPhone,
        txtMyEmail, txtMyContact;
    HeadlessTextField lblInvoiceImg;
    HeadlessRadioPair dateFormat;  // first: mdySet, second: mdySet2
    HeadlessTextField txtCurrencyCode, txtCurrencySymbol, txtTaxName, txtTaxRate, txtTaxNumber;
    HeadlessTextView txtPaymentDetails;

private:
    int timesLoaded_ = 0;
    int timesShown_ = 0;
    bool visible_ = false;
    // Borrowed, not owned; set by loadWindow().
    PreferenceController* owner_ = nullptr;
};

}  // namespace billable
