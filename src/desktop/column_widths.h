#pragma once

#include "desktop/table_columns.h"

class QTableView;

namespace billable {

// The width a column needs to show its title and the widest text of its kind (a day in either
// date format, a stamp with its day or its "+1 day", an amount) without eliding, measured with
// the view's fonts and style; never less than the column's own width.
int fittingColumnWidth(const ColumnInfo& column, const QTableView& view);

}  // namespace billable
