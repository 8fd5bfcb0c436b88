/*
 * Hands the preference controller pointers to the in-memory preferences views, counting each load
 * and remembering which controller asked, so tests can see how often the window was built and for
 * whom.
 */
#include "support/headless/headless_preferences.h"

namespace billable {

PreferencesOutlets HeadlessPreferencesWindow::loadWindow(PreferenceController& owner) {
    // Counted on every call, so a test can tell a window loaded once from one loaded again on each
    // opening.
    ++timesLoaded_;
    // Replaced on each load: owner() names the latest caller.
    owner_ = &owner;
    PreferencesOutlets o;
    o.window = &window;
    o.lblPrefsName = &lblPrefsName;
    o.lblPrefsAddress = &lblPrefsAddress;
    o.lblPrefsCity = &lblPrefsCity;
    o.lblPrefsState = &lblPrefsState;
    o.lblPrefsPostal = &lblPrefsPostal;
    o.lblPrefsPhone = &lblPrefsPhone;
    o.lblPrefsEmail = &lblPrefsEmail;
    o.lblPrefsContact = &lblPrefsContact;
    o.prefsSaveButton = &prefsSaveButton;
    o.prefsCloseButton = &prefsCloseButton;
    o.prefsTabView = &prefsTabView;
    o.txtMyName = &txtMyName;
    o.txtMyAddress = &txtMyAddress;
    o.txtMyCity = &txtMyCity;
    o.txtMyState = &txtMyState;
    o.txtMyZip = &txtMyZip;
    o.txtMyPhone = &txtMyPhone;
    o.txtMyEmail = &txtMyEmail;
    o.txtMyContact = &txtMyContact;
    o.lblInvoiceImg = &lblInvoiceImg;
    // The two date-format choices are the two halves of one radio pair.
    o.mdySet = &dateFormat.first;
    o.mdySet2 = &dateFormat.second;
    o.txtCurrencyCode = &txtCurrencyCode;
    o.txtCurrencySymbol = &txtCurrencySymbol;
    o.txtTaxName = &txtTaxName;
    o.txtTaxRate = &txtTaxRate;
    o.txtTaxNumber = &txtTaxNumber;
    o.txtPaymentDetails = &txtPaymentDetails;
    return o;
}

}  // namespace billable
