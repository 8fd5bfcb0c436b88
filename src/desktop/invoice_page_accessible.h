#pragma once

class QObject;
class QString;
class QAccessibleInterface;

namespace billable {

// The invoice page is painted, so assistive technology would find no text in it: this gives the
// page an accessible interface whose children are its texts in reading order (the business, the
// client and the address, the number, the dates, each amount), each with its label. Installed
// once, for every invoice page made after.
void installInvoicePageAccessibility();

// The factory installed: the page's interface for an invoice page, nothing for anything else.
QAccessibleInterface* invoicePageAccessible(const QString& className, QObject* object);

}  // namespace billable
