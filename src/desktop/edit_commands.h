#pragma once

#include <QString>

class QTableView;

// The Edit menu: each command goes to the widget with the keyboard focus.
namespace billable::editcommands {

// Sends `command` ("cut", "copy", "paste", "selectAll") to the focused widget; a table copies
// its selected rows as lines of tab-separated cell texts. False when the widget cannot do it.
bool sendToFocus(const char* command);

// The selected rows of `view`, one line each, cells separated by tabs, in row order.
QString selectedRowsText(const QTableView* view);

}  // namespace billable::editcommands
