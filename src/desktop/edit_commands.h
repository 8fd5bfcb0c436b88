#pragma once

#include <QString>

class QTableView;

// The Edit menu: each command goes to the widget with the keyboard focus.
namespace billable::editcommands {

// Sends `command` ("cut", "copy", "paste", "selectAll") to the focused widget; a table copies
// its selected rows as lines of tab-separated cell texts. False when the widget cannot do it.
bool sendToFocus(const char* command);

// Undo (or redo) of the typing in the focused text editor, a cell's editor or a sheet's text,
// when it has typing to take back (or make again). False otherwise: the change is then the
// application's to undo.
bool undoTypingInFocus(bool redo);

// The selected rows of `view`, one line each, cells separated by tabs, in row order.
QString selectedRowsText(const QTableView* view);

}  // namespace billable::editcommands
