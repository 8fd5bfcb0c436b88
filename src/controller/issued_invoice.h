#pragma once

#include <string>
#include <utility>
#include <vector>

#include "controller/invoice_sheet_fields.h"

namespace billable {

using RecordedTexts = std::vector<std::pair<std::string, std::string>>;

// The texts of an invoice's page, by name, as the billing file records them when it is issued.
RecordedTexts recordedTexts(const InvoiceSheetFields& fields);
// The page again from what was recorded; a name not recorded shows as an empty text (the client's
// address included: an issued page never shows another invoice's address).
InvoiceSheetFields fieldsFromRecorded(const RecordedTexts& texts);

}  // namespace billable
