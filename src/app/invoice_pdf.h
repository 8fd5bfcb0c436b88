#pragma once

#include <iosfwd>
#include <string>

#include "controller/invoice_sheet_fields.h"

namespace billable {

// Renders the invoice sheet showing `fields` to a PDF at `path`, through the application's own
// invoice box, on Qt's offscreen platform (no display needed). Says what went wrong on `err` and
// returns false when the PDF was not written.
bool writeInvoicePdf(const InvoiceSheetFields& fields, const std::string& path, std::ostream& out,
                     std::ostream& err);

}  // namespace billable
