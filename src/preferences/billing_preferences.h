#pragma once

#include <string>

#include "platform/strings_table.h"
#include "storage/billing_settings.h"
#include "storage/settings.h"

namespace billable {

struct PreferencesOutlets;

// The billing part of the preferences window: currency, tax and payment details, kept in the
// settings file (see storage/billing_settings.h).

// Shows what the settings hold.
void showBillingSettings(const PreferencesOutlets& outlets, const BillingSettings& settings);

// Stores what the window shows. A tax rate that is no number from 0 to 100 is not stored (the
// other values are) and is told in `error`, as is a failed write; true when everything was
// stored. The reason is a sentence of `texts`.
bool saveBillingSettings(const PreferencesOutlets& outlets, SettingsFile& settings,
                         const StringsTable& texts, std::string* error);

}  // namespace billable
