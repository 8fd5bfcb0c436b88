/*
 * Passes each of the three TableDataSource calls straight to the appController it was given. It
 * holds only a reference, so the controller must outlive this object.
 */
#pragma once

#include "controller/app_controller.h"
#include "desktop/table_data_source.h"

namespace billable {

// The controller as the data source of every table of the main window.
class ControllerDataSource : public TableDataSource {
public:
    explicit ControllerDataSource(appController& controller) : controller_(controller) {}

    int numberOfRowsInTableView(TableView& table) override {
        return controller_.numberOfRowsInTableView(table);
    }
    Value objectValueForTableColumn(TableView& table, const TableColumn& column, int row) override {
        return controller_.objectValueForTableColumn(table, column, row);
    }
    void setObjectValueForTableColumn(TableView& table, const Value& value,
                                      const TableColumn& column, int row) override {
        controller_.setObjectValueForTableColumn(table, value, column, row);
    }

private:
    appController& controller_;
};

}  // namespace billable
