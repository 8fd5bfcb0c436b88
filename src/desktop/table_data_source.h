#pragma once

#include "platform/platform.h"
#include "platform/value.h"

namespace billable {

// The three calls through which a table shows and edits records (the controller answers them
// from the list of the tab in front). Kept as an interface so that the adapter can be checked
// against a small fake.
class TableDataSource {
public:
    virtual ~TableDataSource() = default;
    virtual int numberOfRowsInTableView(TableView& table) = 0;
    virtual Value objectValueForTableColumn(TableView& table, const TableColumn& column,
                                            int row) = 0;
    virtual void setObjectValueForTableColumn(TableView& table, const Value& value,
                                              const TableColumn& column, int row) = 0;
};

}  // namespace billable
